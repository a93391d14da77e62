// The main method of the engine: a plan that takes each region of the clean
// file from the record (verbatim blocks), from where its anchor is found in
// the infected file (anchor blocks), or from the same offset of the infected
// file (stretches no block describes), and its execution.
#pragma once

#include <array>
#include <cstdint>

#include "support/runtime.h"
#include "tables/restore_info.h"
#include "ui/resource_ids.h"

namespace ravex::restore {

// PlanStep kinds.
inline constexpr int16_t kStepVerbatim = 1;
inline constexpr int16_t kStepAnchor = 2;
inline constexpr int16_t kStepSameOffset = 3;

struct PlanStep {
  int16_t kind = 0;
  int16_t block = -1;  // the block's index for kinds 1 and 2
  int32_t source = 0;  // offset in the infected file for kinds 2 and 3
  int32_t length = 0;  // bytes the step writes
  friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

// One step per block and at most one for the stretch after each block.
inline constexpr int16_t kMaxPlanSteps = 20;
using Plan = std::array<PlanStep, kMaxPlanSteps>;

// Message of a plan step of an unknown kind.
using ui::kMsgBadPlanStep;

// The number of steps (1 or more); 0 when no plan can be made (the infected
// file is too short, or the record describes no plan that fits in the
// steps); -1 when the infected file cannot be measured or read.  The blocks
// must be in order of region start.
int16_t BuildPlan(support::Runtime& rt, Plan& plan, const tables::RestoreInfo& info,
                  int16_t infected);

// Carries out the first n steps into the output and proves it: 0, 1, 2, 3, or
// 5 for a step of an unknown kind (message 204).
int16_t Use_Inf(support::Runtime& rt, const Plan& plan, int16_t n, const tables::RestoreInfo& info,
                int16_t infected, int16_t output);

}  // namespace ravex::restore
