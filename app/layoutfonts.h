// The layouts name the faces "Arial Regular" and "Arial Bold". Fontconfig knows only
// "Arial" as an alias, so without help these fall to a wider default face and text
// no longer fits the sizes measured for it. Call once, after the application object
// exists and before any widget is built.
#pragma once

void UseLayoutFonts();
