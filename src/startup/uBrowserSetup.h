// What the user's browser needs of the program, put in place at every start: the extension's folder in
// the program home (the folder a user loads into the browser) and the native-messaging host manifests
// that let each Chromium-family browser the user has start vorkey-bridge.
#pragma once

// Never fatal: what cannot be done is said on standard error, and the program goes on without it.
void PrepareBrowserSetup();
