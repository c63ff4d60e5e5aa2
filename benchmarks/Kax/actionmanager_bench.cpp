// One change of interaction mode applied to the whole action registry, as the main controller
// makes one per change of tab: every registered action looks up and applies its rule, and the
// conversion actions run their update. The modes alternate between conversion and page content
// editing, so that every change is a real one.
#include <benchmark/benchmark.h>

#include "Kax/ModeManager/modemanager.h"
#include "Kax/Widgets/actionmanager.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

void BM_KaxRegistryModeChange(benchmark::State& state) {
  (void)Velmora::Benchmarks::KaxBench500Pages();  // the application the actions need
  Velmora::Kax::ModeManager modes;
  Velmora::Kax::ActionManager* registry = Velmora::Kax::ActionManager::Instance();
  registry->DeleteAllActions();
  registry->SetModeManager(&modes);
  (void)registry->GetAction(0);
  bool editing = false;
  for (auto _ : state) {
    editing = !editing;
    if (editing)
      modes.SetMode(Velmora::Kax::DocumentModePdfEditing, Velmora::Kax::DocumentSubModePageContent);
    else
      modes.SetMode(Velmora::Kax::DocumentModeConversion, Velmora::Kax::DocumentSubModeConversion);
  }
  state.counters["actions"] = modes.GetItems().size();
  registry->DeleteAllActions();
  registry->SetModeManager(nullptr);
}
BENCHMARK(BM_KaxRegistryModeChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
