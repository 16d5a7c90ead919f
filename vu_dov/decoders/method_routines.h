// The start, code and position routines of every compressed method.
// Code routines return 0-255 for a literal and 256 or more for a match;
// position routines return d, the match starting d + 1 bytes back.
//
// A family's decode_window_ routine runs the sliding-window loop
// (extract/window_loop.h) with that family's code and position readers
// built in, once the member has started; what it returns is what the loop
// returns.
#ifndef VU_DOV_DECODERS_METHOD_ROUTINES_H
#define VU_DOV_DECODERS_METHOD_ROUTINES_H

#include <stdint.h>

#include "../interface/instance.h"

// -lh4-, -lh5- (block_st1.cpp)
void decode_start_st1(LzhInstance* inst);
uint16_t decode_c_st1(LzhInstance* inst);
uint16_t decode_p_st1(LzhInstance* inst);
bool decode_window_st1(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);

// -lh3-, and the fixed position code of -lh1- (block_st0.cpp)
void decode_start_st0(LzhInstance* inst);
void decode_start_fix(LzhInstance* inst);
uint16_t decode_c_st0(LzhInstance* inst);
uint16_t decode_p_st0(LzhInstance* inst);
bool decode_window_st0(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);
bool decode_window_fix(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);

// -lh1- codes, -lh2- (adaptive_dyn.cpp)
void decode_start_dyn(LzhInstance* inst);
uint16_t decode_c_dyn(LzhInstance* inst);
uint16_t decode_p_dyn(LzhInstance* inst);
bool decode_window_dyn(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);

// -lzs- (larc_lzs.cpp), -lz5- (larc_lz5.cpp)
void decode_start_lzs(LzhInstance* inst);
uint16_t decode_c_lzs(LzhInstance* inst);
uint16_t decode_p_lzs(LzhInstance* inst);
bool decode_window_lzs(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);
void decode_start_lz5(LzhInstance* inst);
uint16_t decode_c_lz5(LzhInstance* inst);
uint16_t decode_p_lz5(LzhInstance* inst);
bool decode_window_lz5(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);

#endif
