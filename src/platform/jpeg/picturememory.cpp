#include "platform/jpeg/picturememory.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Block {
  unsigned char* bytes;
  size_t size;
};

// Blocks come back from whichever thread drops the last copy of a picture.
struct Store {
  std::mutex mutex;
  std::vector<Block> free;  // at most kKeptPictureBlocks
  size_t freeBytes = 0;

  // The smallest kept block that holds `size`, or a new one.
  Block Take(size_t size) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto best = free.end();
      for (auto it = free.begin(); it != free.end(); ++it)
        if (it->size >= size && (best == free.end() || it->size < best->size)) best = it;
      if (best != free.end()) {
        Block b = *best;
        free.erase(best);
        freeBytes -= b.size;
        return b;
      }
    }
    // Sizes rounded up, so that pictures a few rows apart share blocks.
    const size_t rounded = (size + 0xFFFF) & ~size_t{0xFFFF};
    return {static_cast<unsigned char*>(std::malloc(rounded)), rounded};
  }

  void Give(Block b) {
    std::unique_lock<std::mutex> lock(mutex);
    if (b.size <= kKeptPictureBytes) {
      // Room made by dropping the smallest kept blocks first.
      while (!free.empty() && (free.size() >= static_cast<size_t>(kKeptPictureBlocks) ||
                               freeBytes + b.size > kKeptPictureBytes)) {
        auto smallest = free.begin();
        for (auto it = free.begin(); it != free.end(); ++it)
          if (it->size < smallest->size) smallest = it;
        std::free(smallest->bytes);
        freeBytes -= smallest->size;
        free.erase(smallest);
      }
      free.push_back(b);
      freeBytes += b.size;
      return;
    }
    lock.unlock();
    std::free(b.bytes);
  }
};

Store& TheStore() {
  static Store* store = new Store;  // outlives every picture, even static ones
  return *store;
}

struct Lease {
  Block block;
};

void Return(void* lease) {
  auto* l = static_cast<Lease*>(lease);
  TheStore().Give(l->block);
  delete l;
}

}  // namespace

QImage PictureImage(int width, int height, qsizetype bytesPerLine, QImage::Format format) {
  if (width <= 0 || height <= 0 || bytesPerLine <= 0 || bytesPerLine % 4 != 0) return QImage();
  const size_t size = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
  Block b = TheStore().Take(size);
  if (!b.bytes) return QImage();
  auto* lease = new Lease{b};
  QImage image(b.bytes, width, height, bytesPerLine, format, Return, lease);
  if (image.isNull()) {
    // QImage refused the shape (too large a row for the format): nothing
    // holds the block.
    Return(lease);
  }
  return image;
}

}  // namespace platform
