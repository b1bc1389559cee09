// IPlugPlatform.h — what the framework keeps of the operating system's view of the plug-in.
#pragma once

// The plug-in library's own module handle on Windows (its HINSTANCE), through which the editor
// reads the pictures, the logo and the font packed into the library as resources. The host
// format's module hook sets it on the first entry; null before that and on other systems.
extern void* gHINSTANCE;
