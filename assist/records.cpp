// The assistant records, the draft request and the service password table.
#include <cstdlib>
#include <mutex>

#include "assist/chat.h"

// Per-assistant records. Their draft pointers are made and freed only through the two functions
// below, under ChatDataLock.
AssistantSlot g_assistant_slots[kMaxAssistants];
char DraftRequestText[kDraftRequestSize];

// Placeholders of the service's passwords, all of one form.
constexpr char ServicePasswordTable[kServicePasswordCount][kServicePasswordSlotSize] = {
    "HarborLanternWillowB:CopperMeadowThistleQ", "RippleTimberFennelXB:JuniperMarbleAspenVB",
    "WrenCloverEmberCPPCH:LindenJadeHazelVDHXX", "HazelFennelGarnetHBT:RavenNectarIrisETDVK",
    "YarrowNutmegZephyrMD:IndigoHazelBrambleRY", "JadeQuillPineVQMKHFZ:HeronKestrelOtterSRL",
    "NorthMapleJuniperDSP:VelvetThistleTimberR", "IrisFalconJuniperTVL:ThistleVioletValeVQC",
    "LindenKelpReedZYCBZK:NorthMapleDriftYMAQM", "VelvetOrchidValeBGKE:HeronFennelValeCFQNT",
    "LotusRavenLarkTJZPMY:CoralFerrisTimberCFE", "FerrisBirchTansyVFJK:AmberSaffronIrisTMWV",
    "QuillQuartzGarnetQYT:FennelGraniteNutmegR", "GraniteHazelZephyrCG:MossUmberOrchidLWBDA",
    "TimberMarbleAspenWAC:BrambleCoralTimberXJ", "VioletAspenReedDDRQR:SablePebbleKestrelED",
    "ThistleJasperSableZF:CedarBrambleAspenEZT", "DeltaOtterLindenZJSM:VelvetWillowDuneTTSL",
    "DuneZephyrGlacierNHG:ValeWillowDeltaAJRJG", "VioletNorthAspenCHDH:ReedAnchorThistleGRW",
    "AmberSableVioletXCYD:DriftAnchorSableFPXL", "LindenFennelPineNCFF:QuartzDeltaTimberVQX",
    "SaffronReedVioletETT:QuartzCedarBirchXDSE", "LarkZephyrCloverAJGK:WrenGlacierRippleJTP",
    "QuartzHazelWillowQYV:IrisWrenQuartzTESSAQ", "YarrowAmberTimberFER:PepperHazelRippleYSS",
    "SableNutmegHazelHGJB:MarbleWrenNorthTACQL", "WrenAnchorLotusQSTRS:HeronJasperAnchorQEP",
    "PepperFennelMossLCYH:JadeJuniperCloverYKD", "TimberAspenSaffronJE:PineDuneMarbleNRFYHF",
    "LarkGraniteThistlePG:WillowQuillLindenMAL", "OpalMossCedarNLSWKSC:OrchidFerrisNutmegCJ",
    "KelpFalconYarrowJEPY:JasperGraniteTimberT", "ValeRippleLindenJBZF:JadeJuniperKelpAXCJC",
    "DuneIndigoJasperDQAL:IrisKelpQuartzBSZHDF", "JasperGarnetYarrowGK:PebbleBrambleNectarQ",
    "WrenWalnutKelpMAJBAA:WrenZephyrReedHQDYXP", "ValeFennelWrenKZGHLG:RavenGraniteVioletBE",
    "BirchJuniperIvoryPFB:KestrelCoralWrenYKWH", "NectarFalconOpalFFJQ:AmberJasperAspenLTLH",
    "EmberPebbleCloverMFA:SpruceCoralKestrelRJ", "WrenAnchorHeronSACJC:FennelCedarOtterKXHC",
    "TimberDriftRippleREK:SaffronFalconJadeZSE", "WrenCedarFerrisCABEX:AspenNutmegCoralQTBX",
    "CedarHeronTansyJAQCS:LindenIndigoReedJCJH", "BrambleFerrisOpalRNC:SableMapleFalconWXXG",
};

namespace {

// Every entry is 20 letters, a colon and 20 letters.
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Checked at compile time. Every entry must hold letters at each position but the middle one,
// which must be a colon, with a NUL right after kServicePasswordLength characters.
constexpr bool password_table_well_formed() {
  for (const auto& entry : ServicePasswordTable) {
    for (int i = 0; i < kServicePasswordLength; i++)
      if (i == kServicePasswordLength / 2 ? entry[i] != ':' : !is_letter(entry[i])) return false;
    if (entry[kServicePasswordLength] != 0) return false;
  }
  return true;
}
// An entry of the wrong form fails the build instead of being found at run time.
static_assert(password_table_well_formed());

}  // namespace

// The index is read atomically, so another thread may change it while this one reads.
std::atomic<int32_t> ServicePasswordIndex{0};

const char* service_password() {
  // A negative index, or one at kServicePasswordCount or above, falls back to entry 0. Example: -1
  // gives the first entry, so the pointer returned always lies inside the table.
  int32_t i = ServicePasswordIndex.load();
  return ServicePasswordTable[i >= 0 && i < kServicePasswordCount ? i : 0];
}

// The first call makes the slot's draft, and later calls return the same block. The result is
// nullptr for a slot out of range, or when calloc fails; in that case the next call tries again.
DraftParagraph* create_draft_paragraphs(int slot) {
  if (slot < 0 || slot >= kMaxAssistants) return nullptr;
  // The lock makes the check and the allocation one step, so two threads cannot each allocate for
  // one slot. The mutex is recursive, so a caller already holding ChatDataLock can call this.
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  AssistantSlot& a = g_assistant_slots[slot];
  if (!a.draft)
    a.draft = static_cast<DraftParagraph*>(calloc(kParagraphsPerDraft, sizeof(DraftParagraph)));
  return a.draft;
}

void free_draft_paragraphs(int slot) {
  if (slot < 0 || slot >= kMaxAssistants) return;
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  // free of a null pointer does nothing, so a slot without a draft passes through here unharmed.
  // Setting the pointer to null lets create_draft_paragraphs allocate again.
  free(g_assistant_slots[slot].draft);
  g_assistant_slots[slot].draft = nullptr;
}
