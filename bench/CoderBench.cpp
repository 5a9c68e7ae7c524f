// The coder beside zlib's Huffman-only deflate and its inflate, on the same payloads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

#include "uGlobal.h"
#include "uKiv.h"

namespace {

using Bytes = std::vector<unsigned char>;

// (a) a typical record: short URL, ID, password and description in zero-filled fields.
Bytes TypicalRecord() {
    RecSite site;
    // Zeroing the whole record, padding included, leaves every byte past each short string at
    // zero. The payload is therefore mostly zeros.
    std::memset(&site, 0, sizeof site);
    site.setUrl("http://www.example.com/member/login.html");
    site.setId("alice1987");
    site.setPwd("correct horse");
    site.setDescription("Example shop - member login");
    // The payload is the record's raw memory, exactly sizeof(RecSite) bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(&site);
    return Bytes(p, p + sizeof site);
}

// (b) a 4609-byte record of random bytes.
Bytes RandomRecord() {
    // The fixed seed gives the same bytes on every run, so all four coders see an identical random
    // payload. Each byte keeps only the low 8 bits of one 32-bit draw.
    std::mt19937 rng(42);
    Bytes b(sizeof(RecSite));
    for (auto& c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

// Both payloads are function-local statics, built once on first use. Every benchmark calls this
// before its loop, so building them is never timed. 0 selects the typical record; any other value
// selects the random one.
const Bytes& Payload(int which) {
    static const Bytes typical = TypicalRecord();
    static const Bytes random = RandomRecord();
    return which == 0 ? typical : random;
}

const char* Name(int which) { return which == 0 ? "typical" : "random"; }

void KivEncode(benchmark::State& state) {
    const Bytes& data = Payload(static_cast<int>(state.range(0)));
    // MaxEncodedSize leaves room even when the input does not shrink, as with the random record.
    Bytes out(TKIV::MaxEncodedSize(data.size()));
    for (auto _ : state) {
        // A new TKIV is constructed inside the loop, so its construction is part of each timed
        // encode.
        TKIV kiv;
        benchmark::DoNotOptimize(kiv.Encode(static_cast<std::uint32_t>(data.size()), data.data(), "master", out.data(), out.size()));
    }
    state.SetLabel(Name(static_cast<int>(state.range(0))));
    // Throughput is measured against the raw record size, not the encoded size. Encode and decode
    // rates are therefore directly comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void KivDecode(benchmark::State& state) {
    const Bytes& data = Payload(static_cast<int>(state.range(0)));
    Bytes block(TKIV::MaxEncodedSize(data.size()));
    // The block is encoded once, untimed. It is then cut to the length Encode returned, so Decode
    // receives exactly the encoded bytes. The same "master" string is passed to both calls.
    block.resize(static_cast<std::size_t>(
        TKIV().Encode(static_cast<std::uint32_t>(data.size()), data.data(), "master", block.data(), block.size())));
    Bytes out(data.size());
    for (auto _ : state) {
        TKIV kiv;
        benchmark::DoNotOptimize(kiv.Decode(block.data(), block.size(), out.data(), out.size(), "master"));
    }
    state.SetLabel(Name(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// One whole Huffman-only deflate of the payload, stream set up once and reset per block, as a coder
// that serves many blocks would use it.
void ZlibHuffmanDeflate(benchmark::State& state) {
    const Bytes& data = Payload(static_cast<int>(state.range(0)));
    // compressBound plus 64 spare bytes lets Z_FINISH finish in a single call, even for the random
    // payload.
    Bytes out(compressBound(static_cast<uLong>(data.size())) + 64);
    z_stream z{};
    // A window of -15 gives raw deflate with no zlib header or checksum. Z_HUFFMAN_ONLY turns off
    // string matching, so only literal Huffman coding is timed.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY);
    for (auto _ : state) {
        // Resetting keeps the allocated stream state, so no init or free cost is timed.
        deflateReset(&z);
        z.next_in = const_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        benchmark::DoNotOptimize(deflate(&z, Z_FINISH));
    }
    deflateEnd(&z);
    state.SetLabel(Name(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void ZlibHuffmanInflate(benchmark::State& state) {
    const Bytes& data = Payload(static_cast<int>(state.range(0)));
    Bytes packed(compressBound(static_cast<uLong>(data.size())) + 64);
    z_stream d{};
    deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY);
    d.next_in = const_cast<Bytef*>(data.data());
    d.avail_in = static_cast<uInt>(data.size());
    d.next_out = packed.data();
    d.avail_out = static_cast<uInt>(packed.size());
    deflate(&d, Z_FINISH);
    // packed is cut to total_out so inflate sees only the compressed stream.
    packed.resize(d.total_out);
    deflateEnd(&d);

    Bytes out(data.size());
    z_stream z{};
    // The -15 window matches the raw stream written above.
    inflateInit2(&z, -15);
    for (auto _ : state) {
        inflateReset(&z);
        z.next_in = packed.data();
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
    }
    inflateEnd(&z);
    state.SetLabel(Name(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

} // namespace

// Arg 0 runs the typical record and Arg 1 the random one.
BENCHMARK(KivEncode)->Arg(0)->Arg(1);
BENCHMARK(ZlibHuffmanDeflate)->Arg(0)->Arg(1);
BENCHMARK(KivDecode)->Arg(0)->Arg(1);
BENCHMARK(ZlibHuffmanInflate)->Arg(0)->Arg(1);
