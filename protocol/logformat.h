#pragma once

// The tool's own log lines (categories qx57rv.*) are printed as their bare
// text, as they always were; everything else keeps Qt's format.
void installLogFormat();
