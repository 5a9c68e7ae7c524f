// The registry stand-in's value decoding and the kept automatic-login password. The first byte chooses
// what the rest is: 0 the registry file as found, 1 the lines of the program's key, 2 the bytes of the
// binary value "Password", 3 a password to keep. Values read back as written, a read never reaches
// outside the value, and the kept password's 4,096-byte block is never read or written past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzTempFolder.h"
#include "uAutoPassword.h"
#include "uFileBytes.h"
#include "uRegistry.h"

namespace {

constexpr std::string_view Key = "\\Software\\Brenmar\\Vorkey\\";

void CheckPassword(std::string_view stored) {
    const std::string password = DecodeAutoPassword(stored);
    if (password.size() > AutoPasswordBufferSize)
        __builtin_trap();
    if (password.empty())
        return;
    // A password that was read keeps its bytes through another store and read.
    const std::optional<std::string> again = EncodeAutoPassword(password);
    if (again && DecodeAutoPassword(*again) != password)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string file = RegistryFilePath();
    if (!MakeFolders(file.substr(0, file.rfind('/')), 0700))
        return 0;
    TRegistry registry;
    switch (data[0] % 4) {
    case 0:
    case 1: {
        const std::string text = (data[0] % 4 == 0 ? "" : "[Software\\Brenmar\\Vorkey]\n") + std::string(rest);
        if (!ReplaceFileBytes(file, text, 0600, FileModeRule::Force) || !registry.OpenKey(Key, false))
            return 0;
        const std::optional<std::string> language = registry.ReadString("LanguageIni");
        const std::optional<std::int32_t> number = registry.ReadInteger("UC");
        const std::optional<std::string> binary = registry.ReadBinary("Password");
        if (binary) {
            CheckPassword(*binary);
            // Written back, the value reads the same, and so do the others.
            if (!registry.WriteBinary("Password", *binary) || registry.ReadBinary("Password") != binary ||
                registry.ReadString("LanguageIni") != language || registry.ReadInteger("UC") != number)
                __builtin_trap();
        }
        if (number && (!registry.WriteInteger("UC", *number) || registry.ReadInteger("UC") != number))
            __builtin_trap();
        return 0;
    }
    case 2:
        if (!ReplaceFileBytes(file, "", 0600, FileModeRule::Force) || !registry.OpenKey(Key, true))
            return 0;
        if (!registry.WriteBinary("Password", rest) || registry.ReadBinary("Password") != rest)
            __builtin_trap();
        CheckPassword(rest);
        return 0;
    default: {
        // A password that fits is kept and read back as it was; one that does not fit is refused.
        const std::optional<std::string> stored = EncodeAutoPassword(rest);
        if (!stored)
            return 0;
        if (stored->size() > AutoPasswordBufferSize || DecodeAutoPassword(*stored) != rest)
            __builtin_trap();
        CheckPassword(*stored);
        return 0;
    }
    }
}
