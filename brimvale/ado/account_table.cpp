/*
 * Runs accountsQuery on an ADO connection and serves the resulting rows through late-bound
 * automation calls. openAdoAccountTable builds the table in two steps, openRecordset and then
 * buildFieldIndex, before it hands the table out. A position from fieldPosition goes to fieldText,
 * which reads from the record the recordset stands on; moveNext shifts that record for later
 * reads. Failures to open, to move or to read EOF come back as errors, while a field that can't be
 * read gives empty text.
 */
#include "brimvale/ado/account_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "brimvale/ado/automation_call.h"
#include "brimvale/ado/com_owners.h"
#include "brimvale/ado/connection.h"
#include "brimvale/core/field_index.h"
#include "brimvale/core/utf16.h"
#include "brimvale/core/variant_text.h"

namespace brimvale {
namespace {

using PositionIndex = FieldIndex<std::int64_t>;

ComRef<IDispatch> objectReply(IDispatch& object, std::u16string_view member,
                              std::initializer_list<Argument> arguments = {}) {
  // A failed call and a reply that holds no object both end as an empty reference, so callers have
  // one null test to make and the failure's text is dropped.
  auto reply = automationCall(object, member, CallKind::property, arguments);
  if (!reply) return {};
  return reply->takeDispatch();
}

ComRef<IDispatch> fieldAt(IDispatch& fields, std::int64_t position) {
  return objectReply(fields, u"Item", {static_cast<std::int32_t>(position)});
}

// A field without a name reply that is a BSTR goes under the empty name, which no lookup uses.
std::string fieldName(IDispatch& fields, std::int64_t position) {
  const auto field = fieldAt(fields, position);
  if (!field) return {};
  const auto name = automationCall(*field, u"Name", CallKind::property);
  // The type is checked before V_BSTR because the VARIANT's union would otherwise be read as a
  // pointer whatever it held.
  if (!name || V_VT(&name->get()) != VT_BSTR) return {};
  return utf16ToUtf8(bstrView(V_BSTR(&name->get())));
}

class AdoAccountTable final : public AccountTable {
 public:
  explicit AdoAccountTable(ComRef<IDispatch> connection) : connection_(std::move(connection)) {}
  AdoAccountTable(const AdoAccountTable&) = delete;
  AdoAccountTable& operator=(const AdoAccountTable&) = delete;

  // Teardown, in the reverse order of what was armed; Close results are of no interest.
  ~AdoAccountTable() override {
    fields_.reset();
    // Close is sent only after a successful Open. When openRecordset fails halfway, recordset_ may
    // be null or never opened, and the flag keeps the dereference from happening.
    if (recordsetOpen_) (void)automationCall(*recordset_, u"Close", CallKind::method);
    recordset_.reset();
    (void)automationCall(*connection_, u"Close", CallKind::method);
    connection_.reset();
  }

  Result<void> openRecordset(const ObjectFactory& factory) {
    auto recordset = createAutomationObject(u"ADODB.Recordset", factory);
    if (!recordset) {
      return std::unexpected(
          wrapError("failed to create recordset object", failureText(recordset.error())));
    }
    // Stored before Open is tried, so that a failed Open still leaves the recordset to the
    // destructor, which then releases it without Close.
    recordset_ = std::move(*recordset);
    // Open takes the source first and the active connection second. The connection goes in as a
    // borrowed pointer, which connection_ keeps alive.
    const auto opened =
        automationCall(*recordset_, u"Open", CallKind::method, {accountsQuery, connection_.get()});
    if (!opened) {
      return std::unexpected(
          wrapError("failed to open Accounts table", failureText(opened.error())));
    }
    recordsetOpen_ = true;
    return {};
  }

  // Reads that fail leave the index empty or put a field under the empty name.
  void buildFieldIndex() {
    fields_ = objectReply(*recordset_, u"Fields");
    if (!fields_) return;
    std::int64_t count = 0;
    if (const auto reply = automationCall(*fields_, u"Count", CallKind::property)) {
      count = integerValue(reply->get()).value_or(0);
    }
    // Item takes a 32-bit position.
    count = std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max());
    // A count of zero or below, including one that couldn't be read, runs no pass. Positions start
    // at 0, so a count of 3 reads items 0, 1 and 2.
    for (std::int64_t position = 0; position < count; ++position) {
      fieldNames_.push_back(fieldName(*fields_, position));
      // When two fields come under the same key the later position wins: with the empty name at 1
      // and 4, the index keeps 4. fieldNames_ still gets both entries, so its indexes stay equal
      // to the field positions.
      fieldIndex_.insert_or_assign(fieldNames_.back(), position);
    }
  }

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    const auto found = fieldIndex_.find(name);
    if (found == fieldIndex_.end()) return std::nullopt;
    return static_cast<std::size_t>(found->second);
  }

  std::vector<std::string> fieldNames() const override { return fieldNames_; }

  // Item by position, then Value, on every call: the Fields collection presents the current
  // record.
  void fieldText(std::size_t position, std::string& text) override {
    text.clear();
    // Needs fields_ to be set, which holds for any position that fieldPosition gave, since the
    // index stays empty without the collection.
    const auto field = fieldAt(*fields_, static_cast<std::int64_t>(position));
    if (!field) return;
    const auto value = automationCall(*field, u"Value", CallKind::property);
    if (!value) return;
    text = variantText(variantView(value->get()));
  }

  // A failed or non-boolean EOF read is an error, never taken for another record.
  Result<bool> isEOF() override {
    const auto reply = automationCall(*recordset_, u"EOF", CallKind::property);
    if (!reply) return std::unexpected(wrapError("EOF", failureText(reply.error())));
    if (V_VT(&reply->get()) != VT_BOOL) {
      return fail("EOF: reply of type " + std::to_string(V_VT(&reply->get())) +
                  " is not a boolean");
    }
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE and any non-zero value
    // counts as the end.
    return V_BOOL(&reply->get()) != VARIANT_FALSE;
  }

  Result<void> moveNext() override {
    const auto moved = automationCall(*recordset_, u"MoveNext", CallKind::method);
    if (!moved) return std::unexpected(wrapError("MoveNext", failureText(moved.error())));
    return {};
  }

 private:
  ComRef<IDispatch> connection_;
  ComRef<IDispatch> recordset_;
  bool recordsetOpen_ = false;
  // Empty when the Fields property gave no object; the table is still handed out then, with no
  // field names.
  ComRef<IDispatch> fields_;
  PositionIndex fieldIndex_;
  std::vector<std::string> fieldNames_;
};

}  // namespace

Result<std::unique_ptr<AccountTable>> openAdoAccountTable(
    const std::string& databasePath, const ObjectFactory& factory,
    const std::optional<std::string>& password) {
  auto connection = openDB(databasePath, factory, password);
  if (!connection) return fail(openDBMessage(connection.error()));
  return openAdoAccountTable(std::move(*connection), factory);
}

Result<std::unique_ptr<AccountTable>> openAdoAccountTable(ComRef<IDispatch> connection,
                                                          const ObjectFactory& factory) {
  // From here on the table's teardown closes and releases what it holds on every way out.
  auto table = std::make_unique<AdoAccountTable>(std::move(connection));
  // An early return here destroys the table, whose destructor closes the connection that was moved
  // into it.
  if (auto opened = table->openRecordset(factory); !opened) {
    return std::unexpected(opened.error());
  }
  table->buildFieldIndex();
  return table;
}

}  // namespace brimvale
