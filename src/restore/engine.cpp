#include "restore/engine.h"

#include "analysis/blocks.h"
#include "restore/plan.h"
#include "restore/tail.h"
#include "support/file_ops.h"

namespace ravex::restore {

namespace {

int16_t RunPlanMethod(support::Runtime& rt, const tables::RestoreInfo& info, int16_t infected,
                      int16_t output) {
  Plan plan{};
  const int16_t n = BuildPlan(rt, plan, info, infected);
  if (n < 0) return kInfectedFileFailed;
  if (n == 0) return kNoPlan;
  return Use_Inf(rt, plan, n, info, infected, output);
}

}  // namespace

int16_t RestoreFile(ui::Ui& ui, std::string_view output, std::string_view infected,
                    tables::RestoreInfo& info) {
  support::Runtime& rt = ui.rt;
  int16_t out = support::kNoHandle;
  if (support::CreateForWrite(rt, output, out) != 0) return kOutputFileFailed;
  int16_t in = support::kNoHandle;
  if (support::OpenForRead(rt, infected, in) != 0) {
    support::CloseFile(rt, out);
    support::RemoveFile(rt, output);
    return kInfectedFileFailed;
  }
  analysis::SortBlocks(info);
  // Each method is tried only when the one before gave a whole file whose
  // sums differ; the fallbacks start from what the plan wrote.
  int16_t result = RunPlanMethod(rt, info, in, out);
  if (result == kSumsDiffer) result = RestoreFromTail(rt, info, in, out);
  if (result == kSumsDiffer) result = RestoreFromSlack(ui, infected, info, in, out);
  // The rebuilt bytes are on the disk itself before anything may give them
  // the file's name.
  if (result == kRestored && support::CommitFile(rt, out) != 0) result = kOutputFileFailed;
  support::CloseFile(rt, in);
  support::CloseFile(rt, out);
  if (result != kRestored) support::RemoveFile(rt, output);
  return result;
}

}  // namespace ravex::restore
