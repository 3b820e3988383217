// The data-folder move's checked copy of a file of 100,000 people against
// the least a copy that survives a crash needs: the bytes copied and
// flushed to the disk. The difference is the price of the check of the
// copy (SQLite's quick check reads every page, and its people are counted),
// of counting the source's people and of the rename.

#include "generator.h"
#include "harness.h"
#include "scratch.h"

#include "base/error.h"
#include "config/safecopy.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;

void flushToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0)
        throw Error(Error::Code::Io, QStringLiteral("cannot flush ") + path);
    ::close(fd);
}

void datamoveFigure(const FigureContext& ctx) {
    ScratchFolder oldFolder;
    ScratchFolder newFolder;
    const QString source = oldFolder.file(QStringLiteral("roster.mdb"));
    copyFile(cachedPeopleDatabase(k100k), source);
    const QString target = newFolder.file(QStringLiteral("roster.mdb"));
    const QString plain = newFolder.file(QStringLiteral("plain.mdb"));

    const Work ours{[&] {
                        if (!copyDatabaseChecked(source, target, realCopyFileOps()))
                            throw Error(Error::Code::Io, QStringLiteral("checked copy failed"));
                    },
                    [&] { QFile::remove(target); }};
    const Work baseline{[&] {
                            copyFile(source, plain);
                            flushToDisk(plain);
                        },
                        [&] { QFile::remove(plain); }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    expectNoMessages(QStringLiteral("datamove"));
    reportRatio(QStringLiteral("datamove"), c, QStringLiteral("<= 5"));
}

const FigureRegistrar datamoveReg("datamove", datamoveFigure);

} // namespace

} // namespace tolva::bench
