#pragma once

// Fault injection below the engine: a SQLite VFS, made the default while
// an object of this class lives, that passes everything to the real one
// but fails the n-th sync of any file (the journal's fdatasync before a
// commit, the database's after it) with an I/O error, as a disk that fails
// or fills up does. So a test sees a commit fail for real, with the engine's
// own rollback.

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace tolva::test {

class FailingSync {
public:
    // Fails sync number failAt (1 the first) and, with every = true, each
    // sync after it as well.
    explicit FailingSync(int failAt, bool every = false) {
        s_failAt = failAt;
        s_every = every;
        s_syncs = 0;
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "tolva-failing-sync";
        m_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        m_vfs.xOpen = &open;
        m_vfs.pNext = nullptr;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FailingSync() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_real, 1);
    }
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

    static int syncs() { return s_syncs; }
    // From now on no sync fails.
    static void heal() { s_failAt = 0; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static int sync(sqlite3_file* f, int flags) {
        const int n = ++s_syncs;
        if (s_failAt > 0 && (n == s_failAt || (s_every && n > s_failAt)))
            return SQLITE_IOERR_FSYNC;
        return of(f)->real()->pMethods->xSync(of(f)->real(), flags);
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = of(f);
        std::memset(file, 0, sizeof(File));
        const int rc = s_real->xOpen(s_real, name, file->real(), flags, outFlags);
        if (file->real()->pMethods) {
            // One table of methods for every file of the real VFS: the
            // same methods, the sync wrapped, each passing to the real file.
            static sqlite3_io_methods methods;
            static const sqlite3_io_methods* realMethods = nullptr;
            if (realMethods != file->real()->pMethods) {
                realMethods = file->real()->pMethods;
                methods = wrap(*realMethods);
            }
            file->base.pMethods = &methods;
        }
        return rc;
    }

    static sqlite3_io_methods wrap(const sqlite3_io_methods& real) {
        sqlite3_io_methods m = real;
        m.xClose = [](sqlite3_file* f) { return of(f)->real()->pMethods->xClose(of(f)->real()); };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return of(f)->real()->pMethods->xRead(of(f)->real(), b, n, o);
        };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return of(f)->real()->pMethods->xWrite(of(f)->real(), b, n, o);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
            return of(f)->real()->pMethods->xTruncate(of(f)->real(), s);
        };
        m.xSync = &sync;
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
            return of(f)->real()->pMethods->xFileSize(of(f)->real(), s);
        };
        m.xLock = [](sqlite3_file* f, int l) { return of(f)->real()->pMethods->xLock(of(f)->real(), l); };
        m.xUnlock = [](sqlite3_file* f, int l) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), l); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), r);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, a);
        };
        m.xSectorSize = [](sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
        };
        // Shared memory and memory maps are not passed on: the files are
        // read and written through the calls above only.
        m.iVersion = 1;
        m.xShmMap = nullptr;
        m.xShmLock = nullptr;
        m.xShmBarrier = nullptr;
        m.xShmUnmap = nullptr;
        m.xFetch = nullptr;
        m.xUnfetch = nullptr;
        return m;
    }

    sqlite3_vfs m_vfs{};
    static inline sqlite3_vfs* s_real = nullptr;
    static inline std::atomic<int> s_syncs{0};
    static inline std::atomic<int> s_failAt{0};
    static inline std::atomic<bool> s_every{false};
};

} // namespace tolva::test
