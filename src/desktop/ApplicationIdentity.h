// The program's name as the desktop, its settings and its data folders know it.
#pragma once

// Call right after the application object is made. It sets no display name: the desktop adds
// one to every window caption that lacks it, and the browser window's caption is exactly
// "登录帐号".
void SetApplicationIdentity();
