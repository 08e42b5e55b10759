#pragma once
// How the libraries report whether an operation worked: success, or a failure of some
// kind with its text as the user reads it. The program decides by the kind, a value,
// never by the text; the text is only shown.

#include <QString>
#include <utility>

namespace vorkal {

template <typename Kind>
class Outcome {
public:
    // Success.
    Outcome() = default;
    // A failure of `kind`, told by `text`.
    Outcome(Kind kind, QString text) : failed_(true), kind_(kind), text_(std::move(text)) {}

    bool ok() const { return !failed_; }
    // What failed; only meaningful when !ok().
    Kind kind() const { return kind_; }
    // The failure's text; empty on success.
    const QString& text() const { return text_; }

private:
    bool failed_ = false;
    Kind kind_{};
    QString text_;
};

}  // namespace vorkal
