// orvreg on Windows: wmain, for the command line as UTF-16.
#include "tools/orvreg/tool.h"

int wmain(int argc, wchar_t** argv) { return orvreg::RunToolWide(argc, argv); }
