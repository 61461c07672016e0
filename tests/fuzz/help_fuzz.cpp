// The help text "operation.dat": its caption and lines as the help window shows them.
#include "data/settings.h"
#include "fuzz_common.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv::HelpText help = rv::loadHelpText(rv::fuzz::writeInput(data, size));
  (void)rv::boundedText(help.caption);
  for (const auto& line : help.lines) (void)rv::excerpt(line, 80);
  return 0;
}
