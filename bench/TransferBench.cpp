// Import, export and merge of whole data files through the core that the wizard and vorkey-cli share:
// the time per site of each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "uDataOperation.h"
#include "uSiteMerge.h"
#include "uSiteTransfer.h"

namespace {

constexpr const char* Master = "master password";
constexpr const char* SourcePassword = "source password";

// The same i always yields the same address, which is how Setup makes duplicates.
std::unique_ptr<RecSite> Site(int i) {
    auto site = NewSite();
    site->setUrl("http://www.site" + std::to_string(i) + ".example.com/login.html");
    site->setId("user" + std::to_string(i));
    site->setPwd("pw-" + std::to_string(i * 7919));
    site->setDescription("Site number " + std::to_string(i));
    return site;
}

// Yields sites from to from + count - 1. For example, Sites(5000, 10000) gives 5000 to 14999.
SiteTableList Sites(int from, int count) {
    SiteTableList sites;
    for (int i = from; i < from + count; ++i)
        sites.Append(Site(i));
    return sites;
}

// Copies each record into a newly made site, so the copy does not share records with the source
// table.
SiteTableList Copy(const SiteTableList& sites) {
    SiteTableList copy;
    for (int i = 0; i < sites.Count(); ++i) {
        auto site = NewSite();
        *site = sites.At(i);
        copy.Append(std::move(site));
    }
    return copy;
}

// A logged-in user with `count` sites, saved, and a source file of `count` sites whose first
// `duplicates` have addresses the user has too.
struct Setup {
    // The folder is declared first, so it is destroyed last, after the state and file names that
    // point into it.
    BenchFolder folder;
    LoginState state;
    std::string source;

    Setup(int count, int duplicates) {
        state.UserInfo = {Master, "bench"};
        state.Config.SaveFolder = folder.Path();
        state.Config.CreateBackup = false;
        state.DataFilePath = state.MakeDataFilePath();
        state.SiteTable = Sites(0, count);
        TDataOperation(state).CreateDataFile();
        // The data file is created and then saved, so the stored file holds all `count` sites.
        TDataOperation(state).SaveData();
        source = folder.Path() + "source.pwd";
        RecFileHeader header = MakeFileHeader(0);
        // The source holds indices count - duplicates to 2 × count - duplicates - 1. For count
        // 10000 and duplicates 5000 that is 5000 to 14999, so 5000 to 9999 match stored addresses.
        // With 0 duplicates it is 10000 to 19999, and none match.
        WriteDataFile(source, SourcePassword, Sites(count - duplicates, count), header, false);
    }
};

void Import(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    Setup setup(count, 0);
    for (auto _ : bench) {
        RecFileHeader header{};
        SiteTableList sites;
        // Reading the source is inside the timed loop, so each round includes the checked read. If
        // the read fails, the run is marked skipped and the loop ends.
        if (ReadSiteFile(setup.source, SourcePassword, header, sites) != TransferOk) {
            bench.SkipWithError("the source did not read");
            break;
        }
        // The table just read is moved into the save together with the header read with it.
        TTableSave save(setup.state, std::move(sites), header);
        benchmark::DoNotOptimize(save.Run());
    }
    bench.SetItemsProcessed(bench.iterations() * count);
}

void Export(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    Setup setup(count, 0);
    const std::string target = setup.folder.Path() + "export.pwd";
    for (auto _ : bench) {
        const SiteTableList& sites = setup.state.SiteTable;
        TSiteFileWriter writer;
        bool ok = writer.Begin(target, "export password", setup.state.FileHeader, sites.Count(), false);
        // Writing stops at the first failed Write. Because of the && on the next line, Commit is
        // called only when Begin and every Write succeeded.
        for (int i = 0; ok && i < sites.Count(); ++i)
            ok = writer.Write(sites.At(i));
        benchmark::DoNotOptimize(ok && writer.Commit());
    }
    bench.SetItemsProcessed(bench.iterations() * count);
}

// Half of the source's sites are duplicates, kept or written over the stored ones.
void Merge(benchmark::State& bench, bool overwrite) {
    const int count = static_cast<int>(bench.range(0));
    Setup setup(count, count / 2);
    // A snapshot taken before the loop is used to restore the stored sites after each round.
    const SiteTableList original = Copy(setup.state.SiteTable);
    for (auto _ : bench) {
        RecFileHeader header{};
        SiteTableList incoming;
        if (ReadSiteFile(setup.source, SourcePassword, header, incoming) != TransferOk) {
            bench.SkipWithError("the source did not read");
            break;
        }
        // The merge works on a copy, so the stored table is untouched until the save runs.
        SiteTableList table = Copy(setup.state.SiteTable);
        MergeCounts counts;
        for (int i = 0; i < incoming.Count(); ++i) {
            // A negative position counts as added. Otherwise the position is that of the stored
            // site with the same address. With count 10000, 5000 are added and 5000 are replaced
            // or kept.
            const int position = AddIfNew(table, incoming.At(i));
            if (position < 0)
                ++counts.added;
            else if (overwrite && OverwriteSite(table, position, table.At(position).url(), incoming.At(i)))
                ++counts.replaced;
            else
                ++counts.kept;
        }
        TTableSave save(setup.state, std::move(table), header);
        benchmark::DoNotOptimize(save.Run());
        // every round merges into the same sites
        bench.PauseTiming();
        setup.state.SiteTable = Copy(original);
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * count);
}

void MergeKeep(benchmark::State& bench) {
    Merge(bench, false);
}
void MergeOverwrite(benchmark::State& bench) {
    Merge(bench, true);
}

} // namespace

BENCHMARK(Import)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Export)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeKeep)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeOverwrite)->Arg(10000)->Unit(benchmark::kMillisecond);
