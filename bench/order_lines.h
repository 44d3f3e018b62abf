#pragma once
// The order-line layout of the order desk, on which the engine's benchmarks run.
namespace xq::bench {

inline const char* const kAuftrag =
    "KDNR,C,6,0;AUF_NR,C,5,0;AUF_VOM,D;AUF_ART,C,3,0;VKNR,C,2,0;BEARB,C,3,0;ARTNR,C,20,0;ARTGRP,C,3,0;"
    "ANZ,N,6,0;RABATT,N,6,2;M_RABATT,N,5,2;GESAMT,N,12,2;CURR,C,3,0;ZZ1,N,3,0;ZZ2,N,3,0;ZZ3,N,3,0;"
    "SKONTO,N,1,0;GSART,N,1,0;LFTERMIN,D;VERTR,C,1,0;PROVISION,L;EKNAME,C,35,0;AUFNRKD,C,20,0;"
    "PAKETBEARB,L;LF_ADR,C,2,0;MARKIERT,L;FAKT_NR,C,6,0;FAKT_DATUM,D;TIMESTAMP,C,13,0;ANPROD,D;AN_MGR,D;"
    "FAX,L;REMIND,D;RAB_ALARM,L";

}  // namespace xq::bench
