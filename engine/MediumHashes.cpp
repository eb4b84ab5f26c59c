#include "engine/MediumHashes.h"

#include <cstring>

namespace worklane {

namespace {

// Hashing threads, and the chunks they may hold between them: enough that
// the copy does not wait for the files behind it while they are hashed.
constexpr size_t kWorkers = 3;
constexpr size_t kMostChunks = 32;

}  // namespace

// Room for every chunk there can be, so that a hashing thread giving one
// back never needs memory (nothing may be thrown on those threads).
MediumHashes::MediumHashes(size_t chunkSize) : m_chunkSize(chunkSize)
{
    m_free.reserve(kMostChunks);
    m_chunks.reserve(kMostChunks);
}

MediumHashes::~MediumHashes()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        for (auto& w : m_workers)
            w->wake.notify_all();
    }
    for (auto& w : m_workers)
        if (w->thread.joinable())
            w->thread.join();
}

// The threads start with the first file; one that cannot start leaves
// its share to the others, and with none the caller hashes (see Add).
void MediumHashes::Start()
{
    for (size_t i = 0; i < kWorkers; ++i) {
        auto worker = std::make_unique<Worker>();
        try {
            worker->thread = std::thread([this, w = worker.get()] { Work(*w); });
        } catch (...) {
            break;
        }
        m_workers.push_back(std::move(worker));
    }
}

void MediumHashes::Work(Worker& worker)
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        worker.wake.wait(hold, [&] { return m_stop || !worker.queue.empty(); });
        if (worker.queue.empty())
            return;
        Piece piece = worker.queue.front();
        worker.queue.pop_front();
        hold.unlock();
        File& f = *piece.file;
        bool finished = !piece.chunk;
        if (piece.chunk) {
            f.hash.Update(piece.chunk, piece.size);
            f.total += piece.size;
        } else {
            uint8_t digest[kSha256Size];
            f.hash.Final(digest);
            f.bad = f.counts &&
                    (f.total != f.expected->size || memcmp(digest, f.expected->digest, kSha256Size) != 0);
        }
        hold.lock();
        if (piece.chunk)
            m_free.push_back(piece.chunk);
        if (finished) {
            f.done = true;
            --m_pending;
        }
        m_changed.notify_all();
    }
}

char* MediumHashes::Chunk()
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_free.empty() && (m_chunks.size() < kMostChunks || m_workers.empty())) {
        m_chunks.emplace_back(new char[m_chunkSize]);
        return m_chunks.back().get();
    }
    m_changed.wait(hold, [&] { return !m_free.empty(); });
    char* chunk = m_free.back();
    m_free.pop_back();
    return chunk;
}

size_t MediumHashes::Begin(const ManifestEntry& expected, const std::string& name, const std::string& from)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_files.empty())
        Start();
    m_files.push_back(File{&expected, name, from, Sha256(), 0, true, false, false});
    ++m_pending;
    return m_files.size() - 1;
}

void MediumHashes::Add(size_t file, char* chunk, size_t size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    File& f = m_files[file];
    if (m_workers.empty()) {
        f.hash.Update(chunk, size);
        f.total += size;
        m_free.push_back(chunk);
        return;
    }
    Worker& w = *m_workers[file % m_workers.size()];
    w.queue.push_back({&f, chunk, size});
    w.wake.notify_one();
}

void MediumHashes::End(size_t file, bool counts)
{
    std::lock_guard<std::mutex> hold(m_lock);
    File& f = m_files[file];
    f.counts = counts;
    if (m_workers.empty()) {
        uint8_t digest[kSha256Size];
        f.hash.Final(digest);
        f.bad = counts && (f.total != f.expected->size || memcmp(digest, f.expected->digest, kSha256Size) != 0);
        f.done = true;
        --m_pending;
        return;
    }
    Worker& w = *m_workers[file % m_workers.size()];
    w.queue.push_back({&f, nullptr, 0});
    w.wake.notify_one();
}

bool MediumHashes::Settle(std::string& name, std::string& from)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] { return m_pending == 0; });
    for (const File& f : m_files) {
        if (f.bad) {
            name = f.name;
            from = f.from;
            return false;
        }
    }
    return true;
}

bool MediumHashes::Damaged()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const File& f : m_files)
        if (f.done && f.bad)
            return true;
    return false;
}

}  // namespace worklane
