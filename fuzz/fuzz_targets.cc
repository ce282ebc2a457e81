/*
 * Binds each fuzz target's name, which names its fuzz_NAME executable and its findings directory,
 * to its check in one table.
 */
#include "fuzz/diagram_target.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/http_head_target.h"
#include "fuzz/json_api_target.h"
#include "fuzz/picture_target.h"
#include "fuzz/scan_target.h"
#include "fuzz/soap_answer_target.h"
#include "fuzz/soap_request_target.h"

namespace qvb {

std::span<const FuzzTarget> FuzzTargets() {
  // Has static storage, so the span returned over it stays valid for the whole run.
  static constexpr FuzzTarget kTargets[] = {
      {"diagram", CheckDrawDiagram},    {"scan", CheckScanFile},
      {"soap_answer", CheckReadAnswer}, {"soap_request", CheckReadRequest},
      {"json_api", CheckJsonApi},       {"http_head", CheckHttpHead},
      {"picture", CheckPictures},
  };
  return kTargets;
}

}  // namespace qvb
