/*
 * Builds one PDF from diagrams that several workers draw at once, keeping the files in their index
 * order. AddDiagram writes at once when its file is the head, the lowest file not yet done;
 * otherwise it copies the figure into `waiting_` and adds its estimated size to `waiting_bytes_`.
 * FileDone marks a file finished and, when that file is the head, Advance empties the head's
 * waiting diagrams and moves on past every finished file. Every member is shared under `mutex_`,
 * and `turn_` wakes workers that were held back by the byte bound. Finish must come after every
 * FileDone.
 */
#include "cli/combined_pdf.h"

namespace qvb {
namespace {

// What waiting diagrams may hold before their workers wait too: a few
// large functions' figures.
constexpr size_t kMaxWaitingBytes = size_t{64} << 20;

// An estimate of the memory a waiting copy holds: the struct, its vectors' elements and the bytes
// of each text, not the vectors' spare capacity.
size_t FigureBytes(const Figure& f) {
  size_t bytes = sizeof f + f.lines.size() * sizeof(FigureLine) +
                 f.areas.size() * sizeof(FigureArea) +
                 f.blocks.size() * sizeof(FigureBlock);
  for (const FigureText& t : f.texts) bytes += sizeof t + t.text.size();
  return bytes;
}

}  // namespace

// `sink_` is declared before `document_`, so it already exists when the document's writer lambda
// first sends bytes to it.
CombinedPdf::CombinedPdf(Paper paper, size_t files, const std::string& target)
    : sink_(target),
      document_(paper,
                [this](std::string_view bytes) { sink_.AddBytes(bytes); }),
      done_(files, false),
      begun_(files, false) {}

void CombinedPdf::Put(size_t file, const std::string& section,
                      const std::string& title, const Figure& figure) {
  // The first diagram of a file opens its bookmark section, so a file with no diagrams gets none.
  if (!begun_[file]) {
    document_.BeginSection(section);
    begun_[file] = true;
  }
  document_.AddDiagram(figure, title);
}

void CombinedPdf::AddDiagram(size_t file, const std::string& section,
                             const std::string& title, const Figure& figure) {
  std::unique_lock<std::mutex> lock(mutex_);
  // After the document has failed, later diagrams are dropped; Finish reports the failure.
  if (failure_) return;
  // The head's own diagrams go straight in, under the lock, so they keep the order of its worker.
  // A throw from the document reaches this caller.
  if (file == head_) {
    Put(file, section, title, figure);
    return;
  }
  // Counted before the wait, so a later file's worker sees this figure in the bound.
  waiting_bytes_ += FigureBytes(figure);
  waiting_[file].push_back({section, title, figure});
  // Returns at once while the waiting total stays within the bound; past it, the worker sleeps
  // until the total drops or its file becomes the head.
  turn_.wait(lock, [&] {
    return waiting_bytes_ <= kMaxWaitingBytes || file <= head_;
  });
}

// Called with the lock held. It loops until it reaches a file that is not done, or passes the last
// file.
void CombinedPdf::Advance() {
  for (;;) {
    auto it = waiting_.find(head_);
    if (it != waiting_.end()) {
      for (const Waiting& w : it->second) {
        // Taken off the total one figure at a time, so it matches what AddDiagram added.
        waiting_bytes_ -= FigureBytes(w.figure);
        Put(head_, w.section, w.title, w.figure);
      }
      waiting_.erase(it);
    }
    // A head whose worker still runs stays the head; its next diagrams go in directly through
    // AddDiagram.
    if (head_ >= done_.size() || !done_[head_]) return;
    ++head_;
  }
}

void CombinedPdf::FileDone(size_t file) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[file] = true;
    // Called as a worker leaves a file, also while it unwinds: a failure
    // of the document waits for Finish.
    try {
      // Only finishing the head can move the head. A finished later file waits until the head
      // reaches it.
      if (file == head_ && !failure_) Advance();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  // Woken outside the lock, so a woken worker can take the mutex at once.
  turn_.notify_all();
}

void CombinedPdf::Finish() {
  // Read without the lock; every file must be done first, so no worker still writes `failure_`.
  if (failure_) std::rethrow_exception(failure_);
  document_.Finish();
  sink_.Commit();
}

}  // namespace qvb
