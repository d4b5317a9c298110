// The ten plant variables of mixer 1: their names, the identifiers resolved
// at start-up and the buffers the reads fill.
#pragma once

#include <array>
#include <cstdint>

namespace plantlink {

inline constexpr char NAMEMIXER1ON[] = "GI_Mixer1_on";
inline constexpr char NAMECONSISTENCYDISPLAY[] = "G_Mixer1_Consistency_Display";
inline constexpr char NAMECONSISTENCYDEGREE[] = "W_Consistency_Degree";
inline constexpr char NAMEORDERCODE[] = "G_Mixer1_Order_Code";
inline constexpr char NAMERECIPECODE[] = "G_Mixer1_Recipe_Code";
inline constexpr char NAMEBATCHSTATE[] = "G_Mixer1_Batch_State";
inline constexpr char NAMEBATCHVOLUME[] = "G_Mixer1_Batch_Volume";
inline constexpr char NAMECONSISTENCY_T1[] = "W_Consistency_T1";
inline constexpr char NAMECONSISTENCY_T2[] = "W_Consistency_T2";
inline constexpr char NAMECONSISTENCY_T3[] = "W_Consistency_T3";

inline constexpr uint32_t kDescriptorSize = 64;  // batch descriptors and result texts

extern int32_t IDENTMIXER1ON;
extern int32_t IDENTCONSISTENCYDISPLAY;
extern int32_t IDENTCONSISTENCYDEGREE;
extern int32_t IDENTORDERCODE;
extern int32_t IDENTRECIPECODE;
extern int32_t IDENTBATCHSTATE;
extern int32_t IDENTBATCHVOLUME;
extern int32_t IDENTCONSISTENCY_T1;
extern int32_t IDENTCONSISTENCY_T2;
extern int32_t IDENTCONSISTENCY_T3;

extern uint8_t MIXER1ON;
extern double CONSISTENCYDISPLAY;
extern uint8_t CONSISTENCYDEGREE;
extern char ORDERCODE[kDescriptorSize];
extern char RECIPECODE[kDescriptorSize];
extern char BATCHSTATE[kDescriptorSize];
extern char BATCHVOLUME[kDescriptorSize];

struct PlantVariable {
    const char* name;
    uint32_t size;   // bytes in the plant's store
    int32_t* ident;  // where start-up keeps its identifier
};

// The variables in the order start-up resolves them (the recipe code before
// the order code).
extern const std::array<PlantVariable, 10> kResolutionOrder;

}  // namespace plantlink
