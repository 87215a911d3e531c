// orvreg on Linux: the command line is UTF-8 already.
#include <string>
#include <vector>

#include "tools/orvreg/tool.h"

int main(int argc, char** argv) {
  return orvreg::RunTool(std::vector<std::string>(argv + 1, argv + argc));
}
