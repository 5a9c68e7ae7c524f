#include "uKiv.h"

#include <array>
#include <cstring>

namespace {

constexpr int CheckSize = 20;
constexpr std::array<unsigned char, CheckSize> KeyPhrase = {'M', 'o', 'r', 'a', 'v', 'i', 'n', 'e', ',', ' ',
                                                           'i', 't', '\'', 's', ' ', 's', 'o', ' ', 'f', 'a'};
constexpr unsigned char PadMask = 0x17;
constexpr int FirstInternal = 257;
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
        while (count_ >= 8) {
            count_ -= 8;
            *out_++ = static_cast<unsigned char>(acc_ >> count_);
        }
    }
    // Completes a partly filled last byte with zero bits.
    void Flush() {
        if (count_ > 0)
            Put(0, 8 - count_);
    }

private:
    unsigned char* out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// The Huffman tree as the coder builds it.
struct Tree {
    std::uint32_t freq[NodeSlots] = {};
    int heap[NodeSlots] = {};
    int parent[NodeSlots] = {};
    int left[NodeSlots] = {};
    int right[NodeSlots] = {};
    int size = 0;
    int nextNode = 256;
    int root = 0;

    void SiftDown(int k) {
        const int v = heap[k];
        int i = 2 * k;
        while (i <= size) {
            if (i < size && freq[heap[i]] > freq[heap[i + 1]])
                ++i;
            if (freq[v] <= freq[heap[i]])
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
                heap[++size] = value;
        for (int k = size / 2; k >= 1; --k)
            SiftDown(k);
        root = heap[1];
        while (size > 1) {
            const int a = heap[1];
            heap[1] = heap[size--];
            SiftDown(1);
            const int b = heap[1];
            const int c = ++nextNode;
            freq[c] = freq[a] + freq[b];
            heap[1] = c;
            SiftDown(1);
            parent[a] = c;
            parent[b] = -c;
            left[c] = a;
            right[c] = b;
            root = c;
        }
    }
};

// A leaf's code, most significant bit first, at most 255 bits.
struct Code {
    std::uint32_t words[8] = {};
    int length = 0;
};

void MakeCode(const Tree& tree, int leaf, Code& code) {
    // Walking up gives the bits from the leaf towards the root; they are stored root first.
    unsigned char bits[256];
    int n = 0;
    for (int node = leaf; tree.parent[node] != 0;) {
        const int p = tree.parent[node];
        bits[n++] = p < 0 ? 1 : 0;
        node = p < 0 ? -p : p;
    }
    code.length = n;
    for (int i = 0; i < n; ++i) {
        const int bit = bits[n - 1 - i];
        code.words[i / 32] |= static_cast<std::uint32_t>(bit) << (31 - i % 32);
    }
}

void PutCode(BitWriter& out, const Code& code) {
    int left = code.length;
    for (int w = 0; left > 0; ++w) {
        const int n = left < 32 ? left : 32;
        out.Put(code.words[w] >> (32 - n), n);
        left -= n;
    }
}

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
    int left[NodeSlots] = {};
    int right[NodeSlots] = {};
    int nextNode = 256;
    int root = 0;
    bool damaged = false;
    // Per table index: a leaf reached within TableBits bits (symbol, code length), or the internal node
    // reached after TableBits bits (node, TableBits).
    std::uint16_t node[1 << TableBits] = {};
    std::uint8_t length[1 << TableBits] = {};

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
    for (unsigned char c : check)
        ++tree.freq[c];
    for (std::uint32_t i = 0; i < length; ++i)
        ++tree.freq[bytes[i]];
    tree.Build();

    Code codes[256];
    std::uint64_t bits = 0;
    for (int value = 0; value < 256; ++value) {
        if (tree.freq[value] == 0)
            continue;
        MakeCode(tree, value, codes[value]);
        bits += 9 + static_cast<std::uint64_t>(tree.freq[value]) * static_cast<std::uint64_t>(codes[value].length);
    }
    bits += static_cast<std::uint64_t>(tree.nextNode - 256); // one bit per internal node of the stored tree
    const std::uint64_t total = 4 + (bits + 7) / 8;
    if (total > capacity)
        return NoSpace;

    auto* out = static_cast<unsigned char*>(output);
    WriteLE32(out, length);
    BitWriter writer(out + 4);
    WriteTree(tree, tree.root, writer);
    for (unsigned char c : check)
        PutCode(writer, codes[c]);
    for (std::uint32_t i = 0; i < length; ++i)
        PutCode(writer, codes[bytes[i]]);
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
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(tree.Symbol(reader));
    if (reader.Overrun())
        return Damaged;
    return static_cast<int>(length + CheckSize);
}
