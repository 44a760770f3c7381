/*
 * Buffered file output shared by the report writers, plus helpers for amounts, totals text and
 * layout names. Write collects bytes and flushes at 64 KiB. A failed write is only remembered, and
 * Close reports it by throwing, so Close must be called to know the file is complete.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ReportWriters.h"

namespace znp::repaircalls {

OutFile::OutFile(const std::string& path) : path_(path) {
    // O_TRUNC replaces an existing file, and O_NOFOLLOW makes the open fail when the path is a
    // symbolic link.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) throw std::runtime_error("无法写入文件 " + path + ": " + std::strerror(errno));
    buffer_.reserve(1 << 16);
}

OutFile::~OutFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutFile::Write(const char* data, std::size_t size) {
    buffer_.append(data, size);
    if (buffer_.size() >= (1 << 16)) Flush();
}

void OutFile::Flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    // An interrupted write is retried. After any other failure, this and all later flushes drop
    // their bytes until Close throws.
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void OutFile::Close() {
    Flush();
    const int closed = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    if (failed_ || closed != 0) throw std::runtime_error("写入文件 " + path_ + " 失败 (磁盘已满或不可写)");
}

std::string FormatAmount(double value) {
    char text[64];
    // Rounds to cents before printing, so 12.5 gives "12.50".
    std::snprintf(text, sizeof text, "%.2f", std::round(value * 100) / 100);
    return text;
}

std::string TotalsText(const ReportLabels& l, const ReportTotals& t, bool details) {
    std::string text = l.TotalBefore + std::to_string(t.Orders) + l.TotalAfter;
    if (details)
        text += ", " + std::to_string(t.Lines) + l.LinesAfter + l.QtyBefore + std::to_string(t.Qty) + l.AmountBefore +
                FormatAmount(t.Amount);
    return text;
}

std::string LayoutName(const std::string& code) {
    if (code == "A") return "A 依单据日期, 含单身明细";
    if (code == "B") return "B 依单据日期";
    if (code == "C") return "C 依审核日期, 含单身明细";
    // Any code other than A, B or C falls through to D.
    return "D 依审核日期";
}

}  // namespace znp::repaircalls
