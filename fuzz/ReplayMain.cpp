// Runs a fuzz target over the files of some folders, as libFuzzer runs it over a corpus, but
// built by any compiler and without libFuzzer: the committed seeds and every input that once
// failed run as an ordinary test. A broken property aborts, which fails the test.
// Usage: <target>_replay FOLDER... (a missing folder is passed over; no input at all fails)
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int k = 1; k < argc; ++k) {
        const QDir folder(QString::fromLocal8Bit(argv[k]));
        if (!folder.exists())
            continue;
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
            QFile input(file.filePath());
            if (!input.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.filePath()));
                return 1;
            }
            const QByteArray bytes = input.readAll();
            // Said before the run, so that an abort names the input.
            std::fprintf(stderr, "%s\n", qPrintable(file.filePath()));
            std::fflush(stderr);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()));
            ++inputs;
        }
    }
    std::fprintf(stderr, "%d inputs passed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
