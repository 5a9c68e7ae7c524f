// Detecting a login form on a large page: from the page's document complete to Fill enabled, through the
// real browser's provider (with a fake extension in this process answering over the bridge socket) and
// on the in-memory browser. The page holds 300 forms in 10 same-site frames; the login form is the last
// form of the last frame, so the whole page is walked.
#include <benchmark/benchmark.h>

#include "ChromeRig.h"
#include "uMemoryBrowser.h"

#include <QCoreApplication>

namespace {

// The top tab, the top document and the host's stored site all use this one string, so the address
// looked up on document complete is the one that has a stored login.
const char* const SiteUrl = "http://www.site.com/login";
constexpr int Frames = 10;
constexpr int FormsPerFrame = 30;

QString FrameUrl(int frame) {
    return QStringLiteral("http://www.site.com/frame%1").arg(frame);
}

// A form that is no login form: three text fields.
QJsonObject SearchForm(int n) {
    return fake::Form({fake::Element("text", QStringLiteral("q%1").arg(n)), fake::Element("text", "from"),
                       fake::Element("text", "to"), fake::Element("hidden", "token", "abcdef"),
                       fake::Element("submit", "go", "Search")});
}

// Document 0 is the top page: it has no forms and lists frame ids 1 to 10. Documents 1 to 10 hold
// 30 forms each. Only frame 10, form index 29 is fake::LoginForm(), so the 299 search forms come
// before it in walk order.
std::vector<QJsonObject> PageDocs() {
    std::vector<qint64> frames;
    for (int f = 1; f <= Frames; ++f)
        frames.push_back(f);
    std::vector<QJsonObject> docs{fake::Doc(0, SiteUrl, {}, frames, "Login")};
    for (int f = 1; f <= Frames; ++f) {
        std::vector<QJsonObject> forms;
        for (int i = 0; i < FormsPerFrame; ++i)
            forms.push_back(f == Frames && i == FormsPerFrame - 1 ? fake::LoginForm() : SearchForm(i));
        docs.push_back(fake::Doc(f, FrameUrl(f), forms));
    }
    return docs;
}

// Builds the same shape as PageDocs for the in-memory model. Here the login form is written out
// directly as a userid text field, a passwd password field and a submit button.
MemoryDocumentPtr MemoryPage() {
    std::vector<UnknownPtr> frames;
    for (int f = 1; f <= Frames; ++f) {
        std::vector<MemoryFormPtr> forms;
        for (int i = 0; i < FormsPerFrame; ++i) {
            if (f == Frames && i == FormsPerFrame - 1)
                forms.push_back(MakeForm({MakeElement("text", "userid"), MakeElement("password", "passwd"),
                                          MakeElement("submit", "go", "Log in")}));
            else
                forms.push_back(MakeForm({MakeElement("text", "q" + std::to_string(i)), MakeElement("text", "from"),
                                          MakeElement("text", "to"), MakeElement("hidden", "token", "abcdef"),
                                          MakeElement("submit", "go", "Search")}));
        }
        frames.push_back(MakeFrame(MakeDocument(FrameUrl(f).toStdString(), "Frame", forms)));
    }
    return MakeDocument(SiteUrl, "Login", {}, frames);
}

void DetectOnTheRealBrowsersProvider(benchmark::State& state) {
    ChromeRig rig;
    if (!rig.listening) {
        state.SkipWithError("cannot listen");
        return;
    }
    rig.host.AddSite(SiteUrl, "alice", "secret");
    FakeExtension& extension = rig.Connect();
    // All 11 documents are registered under tab id 1, the tab that the Hello below announces.
    for (const QJsonObject& doc : PageDocs())
        extension.SetDoc(1, doc);
    rig.Send(fake::Hello({fake::Tab(1, SiteUrl, "Login")}, 1));
    rig.Start();
    const QJsonObject complete = fake::DocumentComplete(fake::Tab(1, SiteUrl, "Login"), 0, SiteUrl);
    // Both counters are read after setup, so the Hello and start traffic are left out. The
    // differences taken after the loop count only the timed rounds.
    const std::uint64_t readsBefore = rig.provider.Counters().reads;
    const std::uint64_t failedBefore = rig.provider.Counters().failedCalls;

    for (auto _ : state) {
        // Clearing the flag each round makes every iteration wait for its own detection, not for
        // one that happened in an earlier round.
        rig.host.fillEnabled = false;
        extension.Send(complete);
        // If PumpUntil returns false, the run is marked skipped and ends at once. The counters
        // below are then not set.
        if (!PumpUntil([&] { return rig.host.fillEnabled; })) {
            state.SkipWithError("Fill was not enabled");
            return;
        }
    }
    const double reads = static_cast<double>(rig.provider.Counters().reads - readsBefore);
    // Reads per iteration. For example, 1100 reads over 100 iterations gives 11 round trips per
    // detection.
    state.counters["round_trips"] = benchmark::Counter(reads / static_cast<double>(state.iterations()));
    // 11 documents: the top page plus its 10 frames.
    state.counters["documents"] = Frames + 1;
    state.counters["failed_calls"] = static_cast<double>(rig.provider.Counters().failedCalls - failedBefore);
}

void DetectOnTheMemoryBrowser(benchmark::State& state) {
    TrackerRig rig;
    rig.host.AddSite(SiteUrl, "alice", "secret");
    MemoryBrowserPtr browser = rig.model.AddBrowser(MemoryPage());
    rig.Start();
    for (auto _ : state) {
        rig.host.fillEnabled = false;
        // No event loop is pumped here, so detection has to finish within this call for the check
        // on the next line to pass.
        rig.model.RaiseDocumentComplete(browser);
        if (!rig.host.fillEnabled) {
            state.SkipWithError("Fill was not enabled");
            return;
        }
    }
    state.counters["documents"] = Frames + 1;
}

BENCHMARK(DetectOnTheRealBrowsersProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectOnTheMemoryBrowser)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Names and page texts are written for the shipped Korean code page.
    qputenv("VORKEY_CODEPAGE", "949");
    // The QCoreApplication provides the event loop that PumpUntil drives for the socket benchmark.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument the benchmark library does not recognize ends the program with exit code 1,
    // before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
