/*
 * Wraps the Firebird object interface for prepared statements. TFbParams collects typed values.
 * For each Execute or Open, TFbStatement builds an input message whose metadata follows those
 * values rather than the statement's declared inputs. TFbCursor fetches each row into one buffer
 * and converts columns on request. Calls go through the component's shared status, which is
 * checked right after them so that a failure raises. Destructors use a status of their own and do
 * not check it. Texts too long for a VARCHAR field travel as blobs written in the caller's
 * transaction, and blobs read back count in the component's BlobsRead.
 */
#include "firebird/FirebirdStatement.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/KrnDateUtils.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdClient.h"
#include "firebird/FirebirdDbComponent.h"

using namespace Firebird;

namespace {

// These are the character set numbers of the input message: text values are sent as UTF-8 and byte
// values as NONE.
constexpr unsigned kCharSetNone = 0;
constexpr unsigned kCharSetUtf8 = 4;
// The longest text a VARCHAR message field carries; longer ones go as blobs.
constexpr size_t kMaxVaryingBytes = 32765;
// Day 0 of the client's dates (1858-11-17) in our date-times.
constexpr int kIscDateOffset = 15018;
// ISC_TIME counts tenths of a millisecond, so there are 10 units per millisecond.
constexpr unsigned kIscTimeUnitsPerMs = 10;

// For example, 12:30:05.250 is 45,005,250 ms, which gives 450,052,500 units. The date is our day
// number plus kIscDateOffset, rounded first because EncodeDate returns a double.
ISC_TIMESTAMP ToIscTimestamp(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  ISC_TIMESTAMP ts;
  ts.timestamp_date = static_cast<ISC_DATE>(std::lround(EncodeDate(y, mo, d))) + kIscDateOffset;
  ts.timestamp_time =
      static_cast<ISC_TIME>(((h * 60 + mi) * 60 + s) * 1000 + ms) * kIscTimeUnitsPerMs;
  return ts;
}

// This reverses the time encoding. For example, 450,052,500 units gives 45,005,250 ms, which is 12
// h, 30 min, 5 s and 250 ms.
TDateTime FromIscTime(ISC_TIME t) {
  const unsigned ms = t / kIscTimeUnitsPerMs;
  return EncodeTime(static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                    static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
}

TDateTime FromIscTimestamp(const ISC_TIMESTAMP& ts) {
  return ComposeDateTime(static_cast<TDateTime>(ts.timestamp_date - kIscDateOffset),
                         FromIscTime(ts.timestamp_time));
}

// memcpy reads values from message offsets without depending on their alignment.
template <class T>
T Read(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A negative scale divides, truncating toward zero. For example, 12345 at scale -2 gives 123. A
// positive scale multiplies.
int64_t Scaled(int64_t value, int scale) {
  for (; scale < 0; ++scale) value /= 10;
  for (; scale > 0; --scale) value *= 10;
  return value;
}

// Lets the blob go after a failed call on it (the server forgets a cancelled one) and raises
// that call's failure; or, when none failed, closes it.
void EndBlob(TFirebirdDbComponent& component, IBlob* blob, bool cancel) {
  // After a failed call, the blob is cancelled or closed on a throwaway status, and Check then
  // raises the earlier failure. WriteBlob cancels, so a partly written blob is dropped, while
  // ReadBlob closes.
  TFbStatus& st = component.Status();
  if (st.Failed()) {
    TFbStatus ignored(component.Client());
    if (cancel)
      blob->cancel(ignored.Ptr());
    else
      blob->close(ignored.Ptr());
    st.Check();
  }
  blob->close(st.Ptr());
  st.Check();
}

// A blob of the text, made in the transaction: a few round trips, for texts too long for a
// message.
ISC_QUAD WriteBlob(TFirebirdDbComponent& component, ITransaction* transaction,
                   std::string_view text) {
  TFbStatus& st = component.Status();
  ISC_QUAD id{};
  // The blob gets its id in the given transaction, so the statement run with that id must use the
  // same transaction.
  IBlob* blob = component.Attachment()->createBlob(st.Ptr(), transaction, &id, 0, nullptr);
  st.Check();
  constexpr size_t kSegment = 32768;
  // The text goes in segments of at most 32768 bytes and stops at the first failed put. For
  // example, 70,000 bytes go as 32768, 32768 and 4464.
  for (size_t at = 0; at < text.size() && !st.Failed(); at += kSegment) {
    const size_t n = std::min(kSegment, text.size() - at);
    blob->putSegment(st.Ptr(), static_cast<unsigned>(n), text.data() + at);
  }
  EndBlob(component, blob, true);
  return id;
}

std::string ReadBlob(TFirebirdDbComponent& component, ITransaction* transaction, ISC_QUAD id) {
  TFbStatus& st = component.Status();
  IBlob* blob = component.Attachment()->openBlob(st.Ptr(), transaction, &id, 0, nullptr);
  st.Check();
  // The counter goes up once per blob opened, not per segment.
  ++component.BlobsRead;
  std::string text;
  char buffer[32768];
  for (;;) {
    unsigned n = 0;
    const int result = blob->getSegment(st.Ptr(), sizeof buffer, buffer, &n);
    // RESULT_SEGMENT means the buffer held only part of a segment, so the loop goes on. Any other
    // result ends it: the end of data, or an error that EndBlob then raises.
    if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) break;
    text.append(buffer, n);
  }
  EndBlob(component, blob, false);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- TFbParams

void TFbParams::AddNull() {
  // Each value records its kind with one payload: an integer, a text or a time.
  values_.push_back({TKind::kNull, 0, {}, 0});
}

void TFbParams::AddInteger(int64_t value) {
  values_.push_back({TKind::kInteger, value, {}, 0});
}

void TFbParams::AddText(std::string_view utf8) {
  values_.push_back({TKind::kText, 0, std::string(utf8), 0});
}

void TFbParams::AddBytes(std::string_view bytes) {
  values_.push_back({TKind::kBytes, 0, std::string(bytes), 0});
}

void TFbParams::AddTime(TDateTime value) {
  values_.push_back({TKind::kTime, 0, {}, value});
}

// This appends values in order, as Execute expects them for the numbered inputs of a block.
void TFbParams::Append(const TFbParams& other) {
  values_.insert(values_.end(), other.values_.begin(), other.values_.end());
}

// ---------------------------------------------------------------- TFbStatement

struct TFbStatement::TInput {
  // TInput owns one reference to the metadata. Moving clears the source, so that the reference is
  // released once.
  IMessageMetadata* Metadata = nullptr;
  std::vector<unsigned char> Buffer;
  TInput() = default;
  TInput(TInput&& other) noexcept : Metadata(other.Metadata), Buffer(std::move(other.Buffer)) {
    other.Metadata = nullptr;
  }
  ~TInput() {
    if (Metadata) Metadata->release();
  }
  // This gives a null pointer when there are no parameters, as for a statement without inputs.
  unsigned char* Data() { return Buffer.empty() ? nullptr : Buffer.data(); }
};

TFbStatement::TFbStatement(TFirebirdDbComponent& component, std::string_view sql)
    : component_(component) {
  TFbStatus& st = component_.Status();
  const std::string text(sql);
  // The statement is prepared in the read transaction and run in whatever transaction the caller
  // passes.
  statement_ =
      component_.Attachment()->prepare(st.Ptr(), component_.ReadTransaction(), 0, text.c_str(),
                                       SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
  st.Check();
}

TFbStatement::~TFbStatement() {
  // The pointer is null only when prepare failed, and then there is nothing to free.
  if (!statement_) return;
  TFbStatus st(component_.Client());
  statement_->free(st.Ptr());
  // A statement of a lost attachment cannot be freed on the server: let it go.
  if (st.Failed()) statement_->release();
}

TFbStatement::TInput TFbStatement::Input(ITransaction* transaction, const TFbParams& params) {
  using TValue = TFbParams::TValue;
  using TKind = TFbParams::TKind;
  TInput in;
  const auto& values = params.values_;
  // With no values, both metadata and data stay null.
  if (values.empty()) return in;
  TFbStatus& st = component_.Status();
  IMetadataBuilder* builder = component_.Client().Master()->getMetadataBuilder(
      st.Ptr(), static_cast<unsigned>(values.size()));
  st.Check();
  auto blobText = [](const TValue& v) {
    // A text or byte value longer than 32765 bytes goes as a text blob. For example, a 40,000-byte
    // text becomes a blob.
    return (v.Kind == TKind::kText || v.Kind == TKind::kBytes) && v.Text.size() > kMaxVaryingBytes;
  };
  for (unsigned i = 0; i < values.size(); ++i) {
    const TValue& v = values[i];
    switch (v.Kind) {
      case TKind::kNull:
      case TKind::kInteger:
        // A NULL is declared as a nullable BIGINT. The +1 sets the nullable flag, so the server
        // reads the null indicator.
        builder->setType(st.Ptr(), i, SQL_INT64 + 1);
        builder->setLength(st.Ptr(), i, sizeof(ISC_INT64));
        builder->setScale(st.Ptr(), i, 0);
        break;
      case TKind::kText:
      case TKind::kBytes:
        if (blobText(v)) {
          builder->setType(st.Ptr(), i, SQL_BLOB + 1);
          builder->setSubType(st.Ptr(), i, isc_blob_text);
          builder->setLength(st.Ptr(), i, sizeof(ISC_QUAD));
        } else {
          builder->setType(st.Ptr(), i, SQL_VARYING + 1);
          // The declared length is at least 1. For example, an empty text declares length 1 and
          // writes a length prefix of 0.
          builder->setLength(st.Ptr(), i,
                             static_cast<unsigned>(std::max<size_t>(v.Text.size(), 1)));
        }
        builder->setCharSet(st.Ptr(), i, v.Kind == TKind::kText ? kCharSetUtf8 : kCharSetNone);
        break;
      case TKind::kTime:
        builder->setType(st.Ptr(), i, SQL_TIMESTAMP + 1);
        builder->setLength(st.Ptr(), i, sizeof(ISC_TIMESTAMP));
        break;
    }
  }
  in.Metadata = builder->getMetadata(st.Ptr());
  // The builder is released before the check, so a failed getMetadata does not leave it behind.
  builder->release();
  st.Check();
  // The zeroed buffer has the length that the metadata reports, and the offsets come from the same
  // metadata.
  in.Buffer.assign(in.Metadata->getMessageLength(st.Ptr()), 0);
  for (unsigned i = 0; i < values.size(); ++i) {
    const TValue& v = values[i];
    unsigned char* p = in.Buffer.data() + in.Metadata->getOffset(st.Ptr(), i);
    // Every field gets its indicator, -1 for NULL and 0 otherwise, because the buffer is zeroed
    // and all fields are declared nullable.
    const int16_t null = v.Kind == TKind::kNull ? -1 : 0;
    std::memcpy(in.Buffer.data() + in.Metadata->getNullOffset(st.Ptr(), i), &null, sizeof null);
    switch (v.Kind) {
      case TKind::kNull:
        break;
      case TKind::kInteger:
        std::memcpy(p, &v.Integer, sizeof(ISC_INT64));
        break;
      case TKind::kText:
      case TKind::kBytes:
        if (blobText(v)) {
          // The blob is written while the message is built, before execute, and in the same
          // transaction.
          const ISC_QUAD id = WriteBlob(component_, transaction, v.Text);
          std::memcpy(p, &id, sizeof id);
        } else {
          // The two-byte length prefix holds any length up to 32765.
          const auto length = static_cast<uint16_t>(v.Text.size());
          std::memcpy(p, &length, sizeof length);
          std::memcpy(p + sizeof length, v.Text.data(), v.Text.size());
        }
        break;
      case TKind::kTime: {
        const ISC_TIMESTAMP ts = ToIscTimestamp(v.Time);
        std::memcpy(p, &ts, sizeof ts);
        break;
      }
    }
  }
  st.Check();
  return in;
}

// The input message, and with it the metadata, is released when Execute returns.
void TFbStatement::Execute(ITransaction* transaction, const TFbParams& params) {
  TInput in = Input(transaction, params);
  TFbStatus& st = component_.Status();
  statement_->execute(st.Ptr(), transaction, in.Metadata, in.Data(), nullptr, nullptr);
  st.Check();
}

std::unique_ptr<TFbCursor> TFbStatement::Open(ITransaction* transaction, const TFbParams& params) {
  TInput in = Input(transaction, params);
  TFbStatus& st = component_.Status();
  IMessageMetadata* out = statement_->getOutputMetadata(st.Ptr());
  st.Check();
  // On success, the cursor takes ownership of rows and out. On failure, out is released here
  // before Check raises.
  IResultSet* rows = statement_->openCursor(st.Ptr(), transaction, in.Metadata, in.Data(), out, 0);
  if (st.Failed()) {
    out->release();
    st.Check();
  }
  return std::unique_ptr<TFbCursor>(new TFbCursor(component_, transaction, rows, out));
}

std::vector<TFbType> TFbStatement::ParameterTypes() {
  TFbStatus& st = component_.Status();
  IMessageMetadata* in = statement_->getInputMetadata(st.Ptr());
  st.Check();
  std::vector<TFbType> types;
  const unsigned count = in->getCount(st.Ptr());
  for (unsigned i = 0; i < count; ++i)
    types.push_back({in->getType(st.Ptr(), i) & ~1u, in->getSubType(st.Ptr(), i),
                     in->getLength(st.Ptr(), i), in->getCharSet(st.Ptr(), i),
                     in->getScale(st.Ptr(), i)});
  in->release();
  st.Check();
  return types;
}

// ---------------------------------------------------------------- TFbCursor

TFbCursor::TFbCursor(TFirebirdDbComponent& component, ITransaction* transaction, IResultSet* rows,
                     IMessageMetadata* metadata)
    : component_(component), transaction_(transaction), rows_(rows), metadata_(metadata) {
  // Each column keeps its alias, type and offsets, and every fetch writes into the one buffer
  // sized to the message length.
  TFbStatus& st = component_.Status();
  const unsigned count = metadata_->getCount(st.Ptr());
  for (unsigned i = 0; i < count; ++i) {
    TColumn c;
    c.Name = metadata_->getAlias(st.Ptr(), i);
    c.Type = {metadata_->getType(st.Ptr(), i) & ~1u, metadata_->getSubType(st.Ptr(), i),
              metadata_->getLength(st.Ptr(), i), metadata_->getCharSet(st.Ptr(), i),
              metadata_->getScale(st.Ptr(), i)};
    c.Offset = metadata_->getOffset(st.Ptr(), i);
    c.NullOffset = metadata_->getNullOffset(st.Ptr(), i);
    columns_.push_back(std::move(c));
  }
  buffer_.assign(metadata_->getMessageLength(st.Ptr()), 0);
  st.Check();
}

// rows_ is released only when close fails. The metadata is always released.
TFbCursor::~TFbCursor() {
  TFbStatus st(component_.Client());
  if (rows_) {
    rows_->close(st.Ptr());
    if (st.Failed()) rows_->release();
  }
  metadata_->release();
}

bool TFbCursor::Next() {
  TFbStatus& st = component_.Status();
  // Check raises on a fetch error. At the end of the rows, the result is not RESULT_OK and Next
  // returns false.
  const int result = rows_->fetchNext(st.Ptr(), buffer_.data());
  st.Check();
  return result == IStatus::RESULT_OK;
}

// The first column whose alias matches exactly wins, and no match gives -1.
int TFbCursor::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].Name == name) return static_cast<int>(i);
  return -1;
}

// The column index is not checked here or in the readers below, so it must lie within the column
// count.
bool TFbCursor::IsNull(int column) const {
  return Read<int16_t>(buffer_.data() + columns_[column].NullOffset) != 0;
}

const unsigned char* TFbCursor::At(int column) const {
  return buffer_.data() + columns_[column].Offset;
}

int64_t TFbCursor::AsInteger(int column) const {
  // NULL gives 0. A text is parsed with strtoll and gives 0 when it does not start with a number.
  // A float is truncated.
  if (IsNull(column)) return 0;
  const TFbType& t = columns_[column].Type;
  const unsigned char* p = At(column);
  switch (t.Type) {
    case SQL_SHORT:
      return Scaled(Read<int16_t>(p), t.Scale);
    case SQL_LONG:
      return Scaled(Read<int32_t>(p), t.Scale);
    case SQL_INT64:
      return Scaled(Read<int64_t>(p), t.Scale);
    case SQL_BOOLEAN:
      return *p ? 1 : 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return static_cast<int64_t>(AsFloat(column));
    case SQL_TEXT:
    case SQL_VARYING: {
      const std::string text = const_cast<TFbCursor*>(this)->AsText(column);
      return std::strtoll(text.c_str(), nullptr, 10);
    }
    default:
      return 0;
  }
}

double TFbCursor::AsFloat(int column) const {
  if (IsNull(column)) return 0;
  const TFbType& t = columns_[column].Type;
  const unsigned char* p = At(column);
  if (t.Type == SQL_FLOAT) return Read<float>(p);
  if (t.Type == SQL_DOUBLE) return Read<double>(p);
  // Scaled integers keep their fraction here. For example, 12345 at scale -2 gives 123.45.
  if (t.Type == SQL_SHORT || t.Type == SQL_LONG || t.Type == SQL_INT64)
    return static_cast<double>(t.Type == SQL_SHORT  ? Read<int16_t>(p)
                               : t.Type == SQL_LONG ? Read<int32_t>(p)
                                                    : Read<int64_t>(p)) *
           std::pow(10.0, t.Scale);
  return static_cast<double>(AsInteger(column));
}

TDateTime TFbCursor::AsDateTime(int column) const {
  // NULL gives 0. A date alone gives whole days, and a time alone gives only the fraction of a
  // day.
  if (IsNull(column)) return 0;
  const unsigned char* p = At(column);
  switch (columns_[column].Type.Type) {
    case SQL_TIMESTAMP:
      return FromIscTimestamp(Read<ISC_TIMESTAMP>(p));
    case SQL_TYPE_DATE:
      return static_cast<TDateTime>(Read<ISC_DATE>(p) - kIscDateOffset);
    case SQL_TYPE_TIME:
      return FromIscTime(Read<ISC_TIME>(p));
    default:
      return 0;
  }
}

std::string TFbCursor::AsText(int column) {
  // NULL and an empty text both give an empty string, so only IsNull tells them apart.
  if (IsNull(column)) return {};
  const TFbType& t = columns_[column].Type;
  const unsigned char* p = At(column);
  switch (t.Type) {
    case SQL_VARYING:
      return DecodeLogText(
          std::string_view(reinterpret_cast<const char*>(p + 2), Read<uint16_t>(p)));
    case SQL_TEXT: {
      std::string_view s(reinterpret_cast<const char*>(p), t.Length);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return DecodeLogText(s);
    }
    case SQL_BLOB:
      // Each blob costs round trips of its own, in the cursor's transaction.
      return DecodeLogText(ReadBlob(p));
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", AsDateTime(column));
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return FloatToTextDot(AsFloat(column));
    default:
      // All other types go through AsInteger. For example, a BOOLEAN gives "1" or "0".
      return std::to_string(AsInteger(column));
  }
}

std::string TFbCursor::ReadBlob(const unsigned char* idBytes) {
  return ::ReadBlob(component_, transaction_, Read<ISC_QUAD>(idBytes));
}
