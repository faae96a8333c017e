/*
 * Prints a status line only when the status changes; the link pointer and the last status shown
 * are used under one lock, so concurrent Update calls and a detaching Attach(nullptr) never
 * interleave.
 */
#include "cli/StatusLines.h"

#include "core/LinkTexts.h"

#include <cstdio>

namespace dorvane::cli
{

void StatusLines::Attach(const link::HartLink* link)
{
    base::MutexLock guard(lock_);
    link_ = link;
}

void StatusLines::Update()
{
    base::MutexLock guard(lock_);
    if (!link_)
        return;
    const link::LinkStatus status = link_->Status();
    if (status == shown_)
        return;
    shown_ = status;
    std::fprintf(stderr, "%s\n",
                 core::LinkStatusText(status).toStdString().c_str());
    std::fflush(stderr);
}

} // namespace dorvane::cli
