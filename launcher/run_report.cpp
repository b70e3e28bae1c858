#include "launcher/run_report.h"

namespace {

void Send(const RunReport* report, const Finding& finding)
{
    if (report != nullptr) {
        report->tell(report->listener, finding);
    }
}

}  // namespace

void Tell(const RunReport* report, Outcome outcome, DWORD code, DWORD entryIndex, const char* path,
          const DWORD* version)
{
    Send(report, Finding{outcome, entryIndex, code, path, version, nullptr, nullptr});
}

void TellLaunchContext(const RunReport* report, Outcome outcome, const char* ownPath, const LaunchContext& context,
                       const LeadByteSet& leadBytes)
{
    Send(report, Finding{outcome, 0, 0, ownPath, nullptr, &context, &leadBytes});
}
