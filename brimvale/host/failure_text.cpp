#include "brimvale/host/failure_text.h"

#include "brimvale/host/host_parts.h"

namespace brimvale {

std::string userFailureText(const Error& failure, Reader reader, std::string_view engineOffer) {
  const FailureAdvice& advice = adviceFor(failure.kind);
  // ADO's failures keep their fixed texts, and a failure without a lead says it all.
  if (reader == Reader::ado || advice.lead.empty()) return failure.message;
  std::string text(advice.lead);
  if (failure.message != advice.lead) {
    text += '\n';
    text += failure.message;
  }
  for (const std::string_view paragraph :
       {advice.whatToDo, advice.engineReads ? engineOffer : std::string_view()}) {
    if (paragraph.empty()) continue;
    text += "\n\n";
    text += paragraph;
  }
  return text;
}

std::string shownFailureText(const Error& failure, Reader reader) {
  // Asked of the system only where the offer is shown.
  const std::string offer = adviceFor(failure.kind).engineReads ? hostEngineOffer() : "";
  return userFailureText(failure, reader, offer);
}

}  // namespace brimvale
