// Function-try-blocks: the try statement is the whole body.
#include <stdexcept>

int parse_level(const char *text) try {
  int level = to_int(text);
  if (level < 0) throw std::range_error("level");
  return level;
} catch (const std::range_error &e) {
  report(e.what());
  return 0;
} catch (...) {
  return -1;
}

struct Buffer {
  Buffer(int size);
  int *data_;
  int size_;
};

Buffer::Buffer(int size)
try : data_(new int[size]), size_(size)
{
  for (int i = 0; i < size_; ++i) data_[i] = 0;
}
// freeing is the member's own business
catch (const std::bad_alloc &) {
  report("no memory");
  throw;
}

int after_them(int x) { return x + 1; }
