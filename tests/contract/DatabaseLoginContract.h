#pragma once
// What the kinds whose database has logins do alike under ovlog, as a typed suite over the
// kind's own fixture (as contract/OvlogKindContract.h):
//
//   std::vector<std::string> Source();        ovlog's arguments that name a fresh store
//   std::vector<std::string> ViewerSource();  the store as a login that may only read it
//   std::string InsertRoutine();              what that login may not execute
//   int StoredCount();                        messages in the store, counted behind its back

#include "contract/OvlogRoundTrip.h"

template <class TKind>
class DatabaseLoginContract : public TKind {};

TYPED_TEST_SUITE_P(DatabaseLoginContract);

TYPED_TEST_P(DatabaseLoginContract, AViewersLoginLoadsAndIsToldWhyItMayNotWrite) {
  const std::string line =
      "{\"FunctionID\":23,\"Text\":\"seen\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.5}\n";
  Outcome w = Ovlog(OnSource("write", this->Source()), line);
  ASSERT_EQ(w.status, 0) << w.err;
  const std::vector<std::string> viewer = this->ViewerSource();
  Outcome q = Ovlog(OnSource("query", viewer, {"--format", "tsv", "--columns", "lcText"}));
  EXPECT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.out, "Text\nseen\n");
  w = Ovlog(OnSource("write", viewer), line);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(LastLine(w.err),
            "1 of 1 messages were not stored: Missing database permissions: EXECUTE ON " +
                this->InsertRoutine());
  EXPECT_EQ(this->StoredCount(), 1);
}

REGISTER_TYPED_TEST_SUITE_P(DatabaseLoginContract, AViewersLoginLoadsAndIsToldWhyItMayNotWrite);
