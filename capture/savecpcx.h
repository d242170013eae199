// Saving the screen as a PCX file, with the file name typed on the screen.
#pragma once

namespace fracshow {

void savecpcx();
void intext(char* line, int len);
void fixext(char* name, const char* ext);

} // namespace fracshow
