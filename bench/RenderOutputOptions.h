// The render tool's page output: PDF, a page metafile or a print job, with
// the options of the print dialog.
//
//   mvd_render IN [--layout N] (--pdf OUT.pdf | --emf OUT.emf [--page K] | --printer QUEUE)
//              [--from K] [--to K] [--odd] [--even] [--copies N] [--collate] [--scale PERCENT]
//              [--shift H,V] [--watermark TEXT] [--running-count] [--zoom PERCENT]
#pragma once

namespace mvd {

// True when the command line asks for page output.
bool HasRenderOutputOption(int argc, char** argv);
// Runs the whole command; the exit status: 0 written, 1 IN cannot be opened,
// 2 usage error, 3 the output cannot be made (no output file is left).
int RunRenderOutput(int argc, char** argv);

} // namespace mvd
