// Arbitrary bytes as a HEX file: every record line parsed, then the whole file read.
#include <QFile>
#include <QTemporaryFile>
#include <cstdint>

#include "fuzz_language.h"
#include "hex_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorkal;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    FirmwareImage image;
    UseLanguage(size % 2 == 1);
    // Every piece between LF bytes is parsed into one shared image, so addresses accumulate across
    // lines. A CR stays at the end of its piece, as in a CR LF file.
    for (const QByteArray& line : input.split('\n')) {
        (void)ParseHexRecord(line, image, 1);
        if (image.length > 65535) __builtin_trap();
    }
    // The name is made once per process and the file kept, so every run rewrites the same file.
    static const QString path = [] {
        QTemporaryFile f;
        f.setAutoRemove(false);
        f.open();
        return f.fileName();
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(input);
    file.close();
    FirmwareImage fromFile;
    // The language is the opposite of the one used for the line pass, so each input produces
    // messages in both languages.
    UseLanguage(size % 2 == 0);
    (void)LoadHexFile(path, fromFile);
    return 0;
}
