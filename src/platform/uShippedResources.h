// The files shipped inside the program under ":/vorkey" (language files, banner pictures, help page,
// the browser extension).
#pragma once

// Registers the shipped files with Qt's resource system; safe to call more than once.
void InitShippedResources();
