/* Bitmaps of unsigned longs, as the input layer keeps its capabilities. */
#ifndef KERNEL_STANDIN_LINUX_BITOPS_H
#define KERNEL_STANDIN_LINUX_BITOPS_H

#define BITS_PER_LONG (8 * sizeof(long))
/* Rounds up: where long is 64 bits, 65 bits need 2 longs. */
#define BITS_TO_LONGS(bits) (((bits) + BITS_PER_LONG - 1) / BITS_PER_LONG)
#define BIT_WORD(nr) ((nr) / BITS_PER_LONG)
/* The bit's place in its word: where long is 64 bits, bit 65 is word 1, mask 1UL << 1. */
#define BIT_MASK(nr) (1UL << ((nr) % BITS_PER_LONG))
#define BIT(nr) (1UL << (nr))

/* No bounds check: addr must hold at least BIT_WORD(nr) + 1 longs. */
static inline void __set_bit(unsigned int nr, unsigned long *addr)
{
	addr[BIT_WORD(nr)] |= BIT_MASK(nr);
}

static inline int test_bit(unsigned int nr, const unsigned long *addr)
{
	return (addr[BIT_WORD(nr)] & BIT_MASK(nr)) != 0;
}

#endif
