/* A file system that stands for a dead network server: every call is passed
 * through to a folder, but statfs answers only after a long sleep (20 seconds
 * unless SLOW_STATFS_SECONDS says otherwise). Lists of volumes, room and block
 * size questions hit it; reading and writing files do not.
 *
 *     slow-statfs-fs BACKING_FOLDER MOUNT_POINT [fuse options such as -f]
 *
 * With READ_LOG naming a file, it also stands for a disk that counts what is
 * read from it: every read that reaches it appends "OFFSET BYTES PATH" there,
 * and file contents stay in the kernel's cache between opens, as a disk's do,
 * so only what the cache does not hold is read.
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

static char g_backing[PATH_MAX];
static unsigned g_statfsSeconds = 20;
static int g_readLog = -1;

/* The backing folder's name for path; "" when it does not fit. */
static const char* Backing(const char* path, char* buffer) {
    if (snprintf(buffer, PATH_MAX, "%s%s", g_backing, path) >= PATH_MAX) {
        buffer[0] = '\0';
    }
    return buffer;
}

#define BACKING(name, path)                                                                        \
    char name##Buffer[PATH_MAX];                                                                   \
    const char* name = Backing(path, name##Buffer)

static int Result(int returned) {
    return returned == -1 ? -errno : 0;
}

static void* Init(struct fuse_conn_info* conn, struct fuse_config* config) {
    config->use_ino = 1;
    /* Every question reaches the program: nothing answered from the kernel's cache. */
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    if (g_readLog >= 0) {
        config->kernel_cache = 1;
        conn->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
        /* What is written goes to the cache first and stays there to be
         * read, as on a disk, rather than straight through to the program. */
        conn->want |= FUSE_CAP_WRITEBACK_CACHE;
    }
    return NULL;
}

static int GetAttr(const char* path, struct stat* facts, struct fuse_file_info* file) {
    if (file != NULL) {
        return Result(fstat((int)file->fh, facts));
    }
    BACKING(real, path);
    return Result(lstat(real, facts));
}

static int Access(const char* path, int mask) {
    BACKING(real, path);
    return Result(access(real, mask));
}

static int ReadLink(const char* path, char* buffer, size_t size) {
    BACKING(real, path);
    const ssize_t length = readlink(real, buffer, size - 1);
    if (length == -1) {
        return -errno;
    }
    buffer[length] = '\0';
    return 0;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                   struct fuse_file_info* file, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)file;
    (void)flags;
    BACKING(real, path);
    DIR* dir = opendir(real);
    if (dir == NULL) {
        return -errno;
    }
    const struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat facts;
        memset(&facts, 0, sizeof facts);
        facts.st_ino = entry->d_ino;
        facts.st_mode = (mode_t)(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &facts, 0, 0) != 0) {
            break;
        }
    }
    closedir(dir);
    return 0;
}

static int MakeDir(const char* path, mode_t mode) {
    BACKING(real, path);
    return Result(mkdir(real, mode));
}

static int Unlink(const char* path) {
    BACKING(real, path);
    return Result(unlink(real));
}

static int RemoveDir(const char* path) {
    BACKING(real, path);
    return Result(rmdir(real));
}

static int SymLink(const char* target, const char* path) {
    BACKING(real, path);
    return Result(symlink(target, real));
}

static int Rename(const char* from, const char* to, unsigned int flags) {
    BACKING(realFrom, from);
    BACKING(realTo, to);
    return Result(renameat2(AT_FDCWD, realFrom, AT_FDCWD, realTo, flags));
}

static int Link(const char* from, const char* to) {
    BACKING(realFrom, from);
    BACKING(realTo, to);
    return Result(link(realFrom, realTo));
}

static int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* file) {
    if (file != NULL) {
        return Result(fchmod((int)file->fh, mode));
    }
    BACKING(real, path);
    return Result(chmod(real, mode));
}

static int ChangeOwner(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* file) {
    if (file != NULL) {
        return Result(fchown((int)file->fh, uid, gid));
    }
    BACKING(real, path);
    return Result(lchown(real, uid, gid));
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* file) {
    if (file != NULL) {
        return Result(ftruncate((int)file->fh, size));
    }
    BACKING(real, path);
    return Result(truncate(real, size));
}

static int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* file) {
    if (file != NULL) {
        return Result(futimens((int)file->fh, times));
    }
    BACKING(real, path);
    return Result(utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW));
}

/* Behind the cache the kernel reads to fill what a write covers in part,
 * from a file opened to be written only, and appends by itself. */
static int FlagsBehindTheCache(int flags) {
    if (g_readLog >= 0 && (flags & O_ACCMODE) == O_WRONLY) {
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    }
    return g_readLog >= 0 ? flags & ~O_APPEND : flags;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* file) {
    BACKING(real, path);
    const int fd = open(real, FlagsBehindTheCache(file->flags), mode);
    if (fd == -1) {
        return -errno;
    }
    file->fh = (uint64_t)fd;
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
    BACKING(real, path);
    const int fd = open(real, FlagsBehindTheCache(file->flags));
    if (fd == -1) {
        return -errno;
    }
    file->fh = (uint64_t)fd;
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* file) {
    const ssize_t done = pread((int)file->fh, buffer, size, offset);
    if (done > 0 && g_readLog >= 0) {
        char line[PATH_MAX + 64];
        const int length =
            snprintf(line, sizeof line, "%lld %lld %s\n", (long long)offset, (long long)done, path);
        if (length > 0 && length < (int)sizeof line) {
            /* One line in one write: appended whole whichever thread reads. */
            (void)!write(g_readLog, line, (size_t)length);
        }
    }
    return done == -1 ? -errno : (int)done;
}

static int Write(const char* path, const char* buffer, size_t size, off_t offset,
                 struct fuse_file_info* file) {
    (void)path;
    const ssize_t done = pwrite((int)file->fh, buffer, size, offset);
    return done == -1 ? -errno : (int)done;
}

static int StatFs(const char* path, struct statvfs* facts) {
    /* The dead server: the answer comes, but far too late. */
    sleep(g_statfsSeconds);
    BACKING(real, path);
    return Result(statvfs(real, facts));
}

static int Release(const char* path, struct fuse_file_info* file) {
    (void)path;
    close((int)file->fh);
    return 0;
}

static int FSync(const char* path, int dataOnly, struct fuse_file_info* file) {
    (void)path;
    return Result(dataOnly ? fdatasync((int)file->fh) : fsync((int)file->fh));
}

static int FAllocate(const char* path, int mode, off_t offset, off_t length,
                     struct fuse_file_info* file) {
    (void)path;
    return Result(fallocate((int)file->fh, mode, offset, length));
}

static const struct fuse_operations kOperations = {
    .init = Init,
    .getattr = GetAttr,
    .access = Access,
    .readlink = ReadLink,
    .readdir = ReadDir,
    .mkdir = MakeDir,
    .symlink = SymLink,
    .unlink = Unlink,
    .rmdir = RemoveDir,
    .rename = Rename,
    .link = Link,
    .chmod = ChangeMode,
    .chown = ChangeOwner,
    .truncate = Truncate,
    .utimens = SetTimes,
    .open = Open,
    .create = Create,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .release = Release,
    .fsync = FSync,
    .fallocate = FAllocate,
};

int main(int argc, char* argv[]) {
    if (argc < 3 || realpath(argv[1], g_backing) == NULL) {
        fprintf(stderr, "usage: %s BACKING_FOLDER MOUNT_POINT [fuse options]\n", argv[0]);
        return 2;
    }
    const char* seconds = getenv("SLOW_STATFS_SECONDS");
    if (seconds != NULL && *seconds != '\0') {
        g_statfsSeconds = (unsigned)strtoul(seconds, NULL, 10);
    }
    const char* log = getenv("READ_LOG");
    if (log != NULL && *log != '\0') {
        g_readLog = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (g_readLog < 0) {
            perror(log);
            return 2;
        }
    }
    /* The backing folder is ours; fuse_main sees the rest. */
    argv[1] = argv[0];
    return fuse_main(argc - 1, argv + 1, &kOperations, NULL);
}
