/*
 * Plays the database side of a read from a table of scripted columns. The factory hands out the
 * connection or the recordset, whose Fields member leads to the collection, and Item there gives
 * the field object of a column. They share one row number: MoveNext raises it, EOF compares it
 * with the first column's length, and Value picks the cell at it. The scripted members refer back
 * to the FakeAdo, so it has to outlive the calls made on its objects.
 */
#include "tests/ado/fake_ado.h"

#include <algorithm>

namespace fake_com {

Member nullValue() {
  return [](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_NULL;
    return S_OK;
  };
}

// VT_CY is an integer scaled by 10,000, so 12.5 is passed as 125000.
Member currencyValue(LONGLONG tenThousandths) {
  return [tenThousandths](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_CY;
    V_CY(reply).int64 = tenThousandths;
    return S_OK;
  };
}

// Counts days from 30 December 1899 with the time as the fraction: 1.5 is noon on 31 December
// 1899.
Member dateValue(double dayNumber) {
  return [dayNumber](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_DATE;
    V_DATE(reply) = dayNumber;
    return S_OK;
  };
}

// The value is (high * 2^64 + low) / 10^scale: low 12345 with scale 2 and negative set gives
// -123.45.
Member decimalValue(ULONG high, ULONGLONG low, BYTE scale, bool negative) {
  return [=](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    DECIMAL& decimal = V_DECIMAL(reply);
    decimal.Hi32 = high;
    decimal.Lo64 = low;
    decimal.scale = scale;
    decimal.sign = negative ? DECIMAL_NEG : 0;
    V_VT(reply) = VT_DECIMAL;  // after the DECIMAL, whose first word it shares
    return S_OK;
  };
}

Member doubleValue(double value) {
  return [value](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    V_VT(reply) = VT_R8;
    V_R8(reply) = value;
    return S_OK;
  };
}

Member named(std::u16string_view name) {
  return replyText(name);
}

FakeAdo::FakeAdo(std::vector<Column> columnsIn) : columns(std::move(columnsIn)) {
  connection.define("Open", succeed());
  connection.define("Close", succeed());

  recordset.define("Open", succeed());
  recordset.define("Close", succeed());
  recordset.define("Fields", replyObject(fields));
  recordset.define("EOF", [this](const std::vector<VARIANT>&, VARIANT* reply, EXCEPINFO*) {
    // A table without columns is at its end from the start, which also keeps front() from being
    // called on an empty vector.
    const bool atEnd = columns.empty() || row >= columns.front().cells.size();
    V_VT(reply) = VT_BOOL;
    V_BOOL(reply) = atEnd ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
  recordset.define("MoveNext", [this](const std::vector<VARIANT>&, VARIANT*, EXCEPINFO*) {
    ++row;
    return S_OK;
  });

  // The count is fixed here, while names and cells are looked up in columns at each call.
  fields.define("Count", replyInteger(static_cast<LONG>(columns.size())));
  fields.define(
      "Item", [this](const std::vector<VARIANT>& arguments, VARIANT* reply, EXCEPINFO* exception) {
        // Only a single VT_I4 from 0 to the last column is accepted. The type is tested before the
        // value is read, and the sign before the cast to an unsigned type.
        if (arguments.size() != 1 || V_VT(&arguments[0]) != VT_I4 || V_I4(&arguments[0]) < 0 ||
            static_cast<std::size_t>(V_I4(&arguments[0])) >= field.size()) {
          return raise(u"Item cannot be found in the collection.")(arguments, reply, exception);
        }
        return replyObject(*field[V_I4(&arguments[0])])(arguments, reply, exception);
      });

  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Each field lives behind a unique_ptr, so its address, which the log also keeps, stays the
    // same while the vector grows.
    auto& object =
        *field.emplace_back(std::make_unique<FakeObject>(log, "Field" + std::to_string(i)));
    object.define("Name", [this, i](const std::vector<VARIANT>& arguments, VARIANT* reply,
                                    EXCEPINFO* exception) {
      return columns[i].name(arguments, reply, exception);
    });
    object.define("Value", [this, i](const std::vector<VARIANT>& arguments, VARIANT* reply,
                                     EXCEPINFO* exception) {
      if (row >= columns[i].cells.size())
        return raise(u"No current record.")(arguments, reply, exception);
      return columns[i].cells[row](arguments, reply, exception);
    });
  }
}

brimvale::ObjectFactory FakeAdo::factory() {
  return [this](std::u16string_view progId) -> std::expected<brimvale::ComRef<IUnknown>, HRESULT> {
    // The list is read at each creation, so a test may fill it after calling factory().
    for (const auto& [failing, result] : creationFailures) {
      if (failing == progId) return std::unexpected(result);
    }
    FakeObject* object = progId == u"ADODB.Connection"  ? &connection
                         : progId == u"ADODB.Recordset" ? &recordset
                                                        : nullptr;
    if (object == nullptr) return std::unexpected(REGDB_E_CLASSNOTREG);
    IUnknown* unknown = nullptr;
    // QueryInterface adds the one reference that the ComRef then owns and releases.
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    return brimvale::ComRef<IUnknown>(unknown);
  };
}

std::vector<std::string> FakeAdo::eventsSince(std::size_t from) const {
  // A start past the end is cut back to the end and gives an empty list.
  return std::vector<std::string>(log.events.begin() + std::min(from, log.events.size()),
                                  log.events.end());
}

::testing::AssertionResult FakeAdo::allReleased() const {
  auto result = ::testing::AssertionSuccess();
  bool ok = log.faults.empty();
  for (const std::string& fault : log.faults) result << fault << "; ";
  for (const FakeObject* object : log.objects) {
    if (object->references() != 0) {
      ok = false;
      result << object->name() << " holds " << object->references() << " references; ";
    }
    // Balanced counts are checked as well as zero references, because a Release past zero leaves
    // the count at 0: one AddRef and two Releases would otherwise look the same as one of each.
    if (object->addRefs() != object->releases()) {
      ok = false;
      result << object->name() << ": " << object->addRefs() << " AddRef, " << object->releases()
             << " Release; ";
    }
  }
  if (ok) return result;
  return ::testing::AssertionFailure() << result.message();
}

}  // namespace fake_com
