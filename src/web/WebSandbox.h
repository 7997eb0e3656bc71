// Chromium's sandbox cannot start as root; only then is it switched off.
#pragma once

// Call before the application object is created.
void DisableWebSandboxWhenRoot();
