// The check of the files a copy step takes from a medium with a manifest,
// done beside the copy: each chunk the copy reads is written and handed to
// a hashing thread, and the copy goes on with the next chunk, the next
// file, while earlier files are still being hashed (one file's hash is one
// stream, but several files are hashed at once). The step waits for every
// file it handed over before it ends, so that a damaged file still fails
// its own step, before the run's commit.
#pragma once
#include "engine/Manifest.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace worklane {

class MediumHashes {
public:
    explicit MediumHashes(size_t chunkSize);
    ~MediumHashes();
    MediumHashes(const MediumHashes&) = delete;
    MediumHashes& operator=(const MediumHashes&) = delete;

    // A chunk to read into, of the size given; waits while every chunk is
    // still being hashed.
    char* Chunk();
    // A file starts, ends, and each of its chunks in order. A copy that
    // did not finish (it failed, was stopped, will be tried again) ends
    // with counts false: its hash is not judged.
    size_t Begin(const ManifestEntry& expected, const std::string& name, const std::string& from);
    void Add(size_t file, char* chunk, size_t size);
    void End(size_t file, bool counts);
    // Waits for every file handed over. FALSE when one of them is not what
    // the manifest says: the first such, by name and path.
    bool Settle(std::string& name, std::string& from);
    // Whether one of the files handed over so far has already been found
    // damaged (the step may stop early).
    bool Damaged();

private:
    struct File {
        const ManifestEntry* expected;
        std::string name, from;
        Sha256 hash;
        ULONGLONG total = 0;
        bool counts = true, done = false, bad = false;
    };
    struct Piece {
        File* file;
        char* chunk;  // null: the file's end
        size_t size;
    };
    struct Worker {
        std::deque<Piece> queue;
        std::condition_variable wake;
        std::thread thread;
    };

    void Work(Worker& worker);
    void Start();

    const size_t m_chunkSize;
    std::mutex m_lock;
    std::condition_variable m_changed;  // a chunk freed, a file done
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<char*> m_free;
    std::deque<File> m_files;
    size_t m_pending = 0;  // files handed over and not yet done
    std::vector<std::unique_ptr<Worker>> m_workers;
    bool m_stop = false;
};

}  // namespace worklane
