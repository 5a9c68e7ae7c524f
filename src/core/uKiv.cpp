#include "uKiv.h"

#include <array>
#include <cstring>

namespace {

constexpr int CheckSize = 20;
constexpr std::array<unsigned char, CheckSize> KeyPhrase = {'M', 'o', 'r', 'a', 'v', 'i', 'n', 'e', ',', ' ',
                                                           'i', 't', '\'', 's', ' ', 's', 'o', ' ', 'f', 'a'};
constexpr unsigned char PadMask = 0x17;
constexpr int LastNode = 511;
constexpr int NodeSlots = 512;

// The 20-byte check block for a password (its first 20 bytes count).
std::array<unsigned char, CheckSize> CheckBlock(std::string_view password) {
    std::array<unsigned char, CheckSize> check{};
    const std::size_t n = password.size() < CheckSize ? password.size() : CheckSize;
    for (std::size_t i = 0; i < CheckSize; ++i)
        check[i] = i < n ? static_cast<unsigned char>(password[i]) ^ KeyPhrase[i] : KeyPhrase[i] ^ PadMask;
    return check;
}

std::uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteLE32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// MSB-first bit output into a buffer whose size has been checked beforehand.
class BitWriter {
public:
    explicit BitWriter(unsigned char* out) : out_(out) {}
    // Appends the low `n` bits of `value`, n at most 32.
    void Put(std::uint32_t value, int n) {
        acc_ = (acc_ << n) | value;
        count_ += n;
        if (count_ >= 32) {
            count_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> count_);
            out_[0] = static_cast<unsigned char>(word >> 24);
            out_[1] = static_cast<unsigned char>(word >> 16);
            out_[2] = static_cast<unsigned char>(word >> 8);
            out_[3] = static_cast<unsigned char>(word);
            out_ += 4;
        }
    }
    // Appends the codes of `count` bytes, each of at most 32 bits. The state is kept in locals so that
    // the byte stores of the output cannot force it back to memory.
    void PutCodes(const unsigned char* bytes, std::uint32_t count, const std::uint32_t* heads,
                  const std::uint8_t* lengths) {
        std::uint64_t acc = acc_;
        int bitCount = count_;
        unsigned char* out = out_;
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char c = bytes[i];
            const int n = lengths[c];
            acc = (acc << n) | heads[c];
            bitCount += n;
            if (bitCount >= 32) {
                bitCount -= 32;
                const std::uint32_t word = __builtin_bswap32(static_cast<std::uint32_t>(acc >> bitCount));
                std::memcpy(out, &word, 4);
                out += 4;
            }
        }
        acc_ = acc;
        count_ = bitCount;
        out_ = out;
    }
    // Writes the bits still held, the last byte completed with zero bits.
    void Flush() {
        while (count_ >= 8) {
            count_ -= 8;
            *out_++ = static_cast<unsigned char>(acc_ >> count_);
        }
        if (count_ > 0)
            *out_++ = static_cast<unsigned char>(acc_ << (8 - count_));
        count_ = 0;
    }

private:
    unsigned char* out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// The Huffman tree as the coder builds it. Only the counts and the parent links need clearing: the
// heap and the child links are written before they are read.
struct Tree {
    // A heap entry carries its node's count, so comparisons need no second lookup.
    struct Entry {
        std::uint32_t freq;
        int node;
    };
    std::uint32_t freq[NodeSlots];
    int parent[NodeSlots];
    Entry heap[NodeSlots];
    int left[NodeSlots];
    int right[NodeSlots];
    int size = 0;
    int nextNode = 256;
    int root = 0;

    Tree() {
        std::memset(freq, 0, sizeof freq);
        std::memset(parent, 0, sizeof parent);
    }

    void SiftDown(int k) {
        const Entry v = heap[k];
        int i = 2 * k;
        while (i <= size) {
            if (i < size && heap[i].freq > heap[i + 1].freq)
                ++i;
            if (v.freq <= heap[i].freq)
                break;
            heap[k] = heap[i];
            k = i;
            i = 2 * k;
        }
        heap[k] = v;
    }

    void Build() {
        for (int value = 0; value < 256; ++value)
            if (freq[value] != 0)
                heap[++size] = {freq[value], value};
        for (int k = size / 2; k >= 1; --k)
            SiftDown(k);
        root = heap[1].node;
        while (size > 1) {
            const Entry a = heap[1];
            heap[1] = heap[size--];
            SiftDown(1);
            const Entry b = heap[1];
            const int c = ++nextNode;
            freq[c] = a.freq + b.freq;
            heap[1] = {freq[c], c};
            SiftDown(1);
            parent[a.node] = c;
            parent[b.node] = -c;
            left[c] = a.node;
            right[c] = b.node;
            root = c;
        }
    }
};

// The codes of all leaves, most significant bit first. A code is at most 255 bits long; codes of up to
// 32 bits, the usual case, are also held in one word.
struct Codes {
    std::uint32_t head[256] = {};
    std::uint8_t length[256] = {};
    bool anyLong = false;
    std::uint32_t words[256][8];

    // Walks the tree from the root; the path so far is the code of the node reached.
    void Make(const Tree& tree) {
        unsigned char path[256];
        MakeFrom(tree, tree.root, 0, 0, path);
    }

    void MakeFrom(const Tree& tree, int node, int depth, std::uint32_t code, unsigned char* path) {
        if (node >= 256) {
            path[depth] = 0;
            MakeFrom(tree, tree.left[node], depth + 1, code << 1, path);
            path[depth] = 1;
            MakeFrom(tree, tree.right[node], depth + 1, (code << 1) | 1, path);
            return;
        }
        length[node] = static_cast<std::uint8_t>(depth);
        if (depth <= 32) {
            head[node] = code;
            return;
        }
        anyLong = true;
        std::uint32_t* w = words[node];
        std::memset(w, 0, sizeof words[node]);
        for (int i = 0; i < depth; ++i)
            w[i / 32] |= static_cast<std::uint32_t>(path[i]) << (31 - i % 32);
    }

    void Put(BitWriter& out, unsigned char leaf) const {
        if (length[leaf] <= 32) {
            out.Put(head[leaf], length[leaf]);
            return;
        }
        int left = length[leaf];
        for (int w = 0; left > 0; ++w) {
            const int n = left < 32 ? left : 32;
            out.Put(words[leaf][w] >> (32 - n), n);
            left -= n;
        }
    }
};

void WriteTree(const Tree& tree, int node, BitWriter& out) {
    if (node >= 256) {
        out.Put(1, 1);
        WriteTree(tree, tree.left[node], out);
        WriteTree(tree, tree.right[node], out);
    } else {
        out.Put(static_cast<std::uint32_t>(node), 9); // the bit 0, then the byte value
    }
}

// MSB-first bit input that reads zero bits past the end and remembers how far it went.
class BitReader {
public:
    BitReader(const unsigned char* p, std::size_t size) : p_(p), end_(p + size), available_(size * 8) { Refill(); }

    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buf_ >> (64 - n)); }
    void Skip(int n) {
        buf_ <<= n;
        count_ -= n;
        consumed_ += static_cast<std::uint64_t>(n);
        if (count_ < 32)
            Refill();
    }
    std::uint32_t Read(int n) {
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // True when more bits were taken than the stream holds.
    bool Overrun() const { return consumed_ > available_; }

private:
    void Refill() {
        if (end_ - p_ >= 8) {
            // Eight bytes at once; bits below the taken whole bytes are the same stream bits that the next
            // refill ORs in again.
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            buf_ |= __builtin_bswap64(word) >> count_;
            const int take = (63 - count_) >> 3;
            p_ += take;
            count_ += take * 8;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = p_ < end_ ? *p_++ : 0;
            buf_ |= byte << (56 - count_);
            count_ += 8;
        }
    }
    const unsigned char* p_;
    const unsigned char* end_;
    std::uint64_t buf_ = 0;
    int count_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t available_;
};

constexpr int TableBits = 10;

// The stored tree with a lookup table over its first TableBits levels.
struct DecodeTree {
    // The child links and the tables are written before they are read: no clearing needed.
    int left[NodeSlots];
    int right[NodeSlots];
    int nextNode = 256;
    int root = 0;
    bool damaged = false;
    // Per table index: a leaf reached within TableBits bits (symbol, code length), or the internal node
    // reached after TableBits bits (node, TableBits).
    std::uint16_t node[1 << TableBits];
    std::uint8_t length[1 << TableBits];
    // Per table index: up to three whole symbols within TableBits bits and the bits they take; a count
    // of 0 sends the decoder to the single-symbol path.
    std::uint8_t multiCount[1 << TableBits];
    std::uint8_t multiBits[1 << TableBits];
    std::uint8_t multiSymbol[1 << TableBits][3];

    int ReadNode(BitReader& in) {
        if (damaged)
            return 0;
        if (in.Read(1) == 0)
            return static_cast<int>(in.Read(8));
        const int n = ++nextNode;
        if (n > LastNode) {
            damaged = true; // more internal nodes than 256 leaves can have
            return 0;
        }
        const int l = ReadNode(in);
        const int r = ReadNode(in);
        left[n] = l;
        right[n] = r;
        return n;
    }

    void Fill(int n, int depth, std::uint32_t prefix) {
        if (n < 256 || depth == TableBits) {
            const int shift = TableBits - depth;
            const std::uint32_t first = prefix << shift;
            for (std::uint32_t i = 0; i < (1u << shift); ++i) {
                node[first + i] = static_cast<std::uint16_t>(n);
                length[first + i] = static_cast<std::uint8_t>(depth);
            }
            return;
        }
        Fill(left[n], depth + 1, prefix << 1);
        Fill(right[n], depth + 1, (prefix << 1) | 1);
    }

    void FillMulti() {
        constexpr std::uint32_t mask = (1u << TableBits) - 1;
        for (std::uint32_t index = 0; index <= mask; ++index) {
            int bits = 0;
            int count = 0;
            std::uint32_t rest = index;
            while (count < 3) {
                const int n = node[rest];
                const int len = length[rest];
                if (n >= 256 || bits + len > TableBits)
                    break;
                multiSymbol[index][count++] = static_cast<std::uint8_t>(n);
                bits += len;
                rest = (rest << len) & mask; // its top TableBits - bits bits are still stream bits
            }
            multiCount[index] = static_cast<std::uint8_t>(count);
            multiBits[index] = static_cast<std::uint8_t>(bits);
        }
    }

    // Decodes `count` symbols into `out`. The reader is copied into a local so that the byte stores of
    // the output cannot force its state back to memory.
    void Symbols(BitReader& reader, unsigned char* out, std::uint32_t count) const {
        BitReader in = reader;
        std::uint32_t i = 0;
        while (i + 3 <= count) {
            const std::uint32_t index = in.Peek(TableBits);
            const int n = multiCount[index];
            if (n == 0) {
                out[i++] = static_cast<unsigned char>(Symbol(in));
                continue;
            }
            out[i] = multiSymbol[index][0];
            out[i + 1] = multiSymbol[index][1];
            out[i + 2] = multiSymbol[index][2];
            i += static_cast<std::uint32_t>(n);
            in.Skip(multiBits[index]);
        }
        while (i < count)
            out[i++] = static_cast<unsigned char>(Symbol(in));
        reader = in;
    }

    int Symbol(BitReader& in) const {
        const std::uint32_t index = in.Peek(TableBits);
        int n = node[index];
        in.Skip(length[index]);
        while (n >= 256)
            n = in.Read(1) ? right[n] : left[n];
        return n;
    }
};

} // namespace

std::uint32_t TKIV::StoredLength(const void* block, std::size_t size) {
    return size < 4 ? 0 : ReadLE32(static_cast<const unsigned char*>(block));
}

int TKIV::Encode(std::uint32_t length, const void* data, std::string_view password, void* output,
                 std::size_t capacity) {
    const auto check = CheckBlock(password);
    const auto* bytes = static_cast<const unsigned char*>(data);

    Tree tree;
    // Four counters per value, so runs of one byte value do not wait on each other's increments.
    std::uint32_t counts[4][256] = {};
    for (unsigned char c : check)
        ++counts[0][c];
    std::uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        ++counts[0][bytes[i]];
        ++counts[1][bytes[i + 1]];
        ++counts[2][bytes[i + 2]];
        ++counts[3][bytes[i + 3]];
    }
    for (; i < length; ++i)
        ++counts[0][bytes[i]];
    for (int value = 0; value < 256; ++value)
        tree.freq[value] = counts[0][value] + counts[1][value] + counts[2][value] + counts[3][value];
    tree.Build();

    Codes codes;
    codes.Make(tree);
    std::uint64_t bits = 0;
    for (int value = 0; value < 256; ++value)
        if (tree.freq[value] != 0)
            bits += 9 + static_cast<std::uint64_t>(tree.freq[value]) * codes.length[value];
    bits += static_cast<std::uint64_t>(tree.nextNode - 256); // one bit per internal node of the stored tree
    const std::uint64_t total = 4 + (bits + 7) / 8;
    if (total > capacity)
        return NoSpace;

    auto* out = static_cast<unsigned char*>(output);
    WriteLE32(out, length);
    BitWriter writer(out + 4);
    WriteTree(tree, tree.root, writer);
    for (unsigned char c : check)
        codes.Put(writer, c);
    if (codes.anyLong) {
        for (i = 0; i < length; ++i)
            codes.Put(writer, bytes[i]);
    } else {
        writer.PutCodes(bytes, length, codes.head, codes.length);
    }
    writer.Flush();
    return static_cast<int>(total);
}

int TKIV::Decode(const void* block, std::size_t size, void* output, std::size_t capacity, std::string_view password) {
    if (size < 4)
        return Damaged;
    const auto* in = static_cast<const unsigned char*>(block);
    const std::uint32_t length = ReadLE32(in);
    if (length > capacity)
        return Damaged;

    BitReader reader(in + 4, size - 4);
    DecodeTree tree;
    tree.root = tree.ReadNode(reader);
    if (tree.damaged || reader.Overrun())
        return Damaged;

    const auto check = CheckBlock(password);
    auto* out = static_cast<unsigned char*>(output);

    if (tree.root < 256) {
        // A single leaf: every symbol is that byte and takes no bits.
        for (unsigned char c : check)
            if (c != tree.root)
                return WrongPassword;
        std::memset(out, tree.root, length);
        return static_cast<int>(length + CheckSize);
    }

    tree.Fill(tree.root, 0, 0);
    for (unsigned char c : check)
        if (tree.Symbol(reader) != c) {
            // A stream that ran out is damaged, whatever its bits said.
            return reader.Overrun() ? Damaged : WrongPassword;
        }
    if (reader.Overrun())
        return Damaged;
    tree.FillMulti();
    tree.Symbols(reader, out, length);
    if (reader.Overrun())
        return Damaged;
    return static_cast<int>(length + CheckSize);
}
