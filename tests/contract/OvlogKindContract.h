#pragma once
// ovlog's round trip (contract/OvlogRoundTrip.h) as a typed suite over the kind's own fixture
// (as contract/LogKindContract.h), which opens a fresh, empty store in its SetUp:
//
//   std::vector<std::string> Source();   ovlog's arguments that name the store
//   TOvlogKind OvlogKind();              how the kind shows what the suite writes

#include "contract/OvlogRoundTrip.h"
#include "support/OvlogNewestCheck.h"

template <class TKind>
class OvlogKindContract : public TKind {
 protected:
  TempDir exportRoot;
};

TYPED_TEST_SUITE_P(OvlogKindContract);

TYPED_TEST_P(OvlogKindContract, WritesQueriesHistoriesAndExportsThroughTheWorkspace) {
  CheckOvlogRoundTrip(this->Source(), this->exportRoot.str(), this->OvlogKind());
}

TYPED_TEST_P(OvlogKindContract, QueryNewestKeepsTheLatestMessages) {
  CheckOvlogNewest(this->Source());
}

REGISTER_TYPED_TEST_SUITE_P(OvlogKindContract, WritesQueriesHistoriesAndExportsThroughTheWorkspace,
                            QueryNewestKeepsTheLatestMessages);
