// How the web engine spreads pages over its renderer processes.
#pragma once

// One renderer process for each site, shared by the pages that show it: the hidden page, which
// loads one address after another, would otherwise start a new renderer for every load that
// comes from another site (about 30 ms each, most of a resolution). Sites stay apart as
// before. Call before the application object is created; flags already given are kept.
void ShareRenderersWithinASite();
