// Loading and saving data files of many sites.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "uDataOperation.h"

namespace {

// Backups are off, and the data file is created before returning. Both benchmarks therefore start
// from an existing file holding `sites` records.
void Fill(LoginState& state, const std::string& folder, int sites) {
    state.UserInfo = {"master password", "bench"};
    state.Config.SaveFolder = folder;
    state.Config.CreateBackup = false;
    // The path is made only after the user and save folder are set on the state.
    state.DataFilePath = state.MakeDataFilePath();
    for (int i = 0; i < sites; ++i) {
        auto site = NewSite();
        site->setUrl("http://www.site" + std::to_string(i) + ".example.com/login.html");
        site->setId("user" + std::to_string(i));
        // Multiplying by 7919 makes each site's password text differ from its index.
        site->setPwd("pw-" + std::to_string(i * 7919));
        site->setDescription("Site number " + std::to_string(i));
        state.SiteTable.Append(std::move(site));
    }
    TDataOperation(state).CreateDataFile();
}

void SaveData(benchmark::State& bench) {
    BenchFolder folder;
    LoginState state;
    Fill(state, folder.Path(), static_cast<int>(bench.range(0)));
    for (auto _ : bench)
        benchmark::DoNotOptimize(TDataOperation(state).SaveData());
    // Items are sites, so the rate reads as sites saved per second.
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

void LoadData(benchmark::State& bench) {
    BenchFolder folder;
    LoginState state;
    Fill(state, folder.Path(), static_cast<int>(bench.range(0)));
    // One untimed save puts every site on disk before the timed loads.
    TDataOperation(state).SaveData();
    for (auto _ : bench) {
        // A new LoginState each round means every load starts from an empty state.
        LoginState loaded;
        RecFileHeader header{};
        benchmark::DoNotOptimize(TDataOperation(loaded).LoadData(state.DataFilePath, "master password", header));
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

} // namespace

BENCHMARK(LoadData)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveData)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
