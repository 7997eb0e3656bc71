// The programs' one name as the desktop, their settings and their data folders know it: the
// window, the command line and the browser program share one web profile through it.
#pragma once

// Call right after the application object is made. It sets no display name: the desktop adds
// one to every window caption that lacks it, and the browser window's caption is exactly
// "登录帐号".
void SetApplicationIdentity();
