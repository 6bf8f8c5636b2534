; The ms-dos source's demo disk "hd2.img": a boot sector that loads the
; rest of the program behind itself, and a small prompt that echoes keys
; and knows "cls", "time" (the host clock), "gfx" (a monochrome and then a
; colour picture, each with a mouse cursor, until a key) and "exit" (halts
; the PC).
;
; Assembled with: nasm -f bin -o hd2.img msdos_demo.asm

        cpu 8086
        org 0x7C00

SECTORS equ 4                   ; the whole image, boot sector included

boot:   xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        mov ax, 0x0200 + SECTORS - 1
        mov cx, 0x0002          ; cylinder 0, sector 2
        xor dx, dx              ; head 0, drive 0
        mov bx, 0x7E00
        int 0x13
        jmp main

        times 510 - ($ - $$) db 0
        dw 0xAA55

main:   call cls
        mov si, banner
        call print
prompt: mov si, prompt_text
        call print
        mov di, line
.key:   xor ah, ah
        int 0x16
        cmp al, 13
        je .enter
        cmp al, 8
        je .back
        cmp al, 32
        jb .key                 ; keys without a character, controls
        cmp di, line + 60
        jae .key
        stosb
        mov ah, 0x0E
        int 0x10
        jmp .key
.back:  cmp di, line
        je .key
        dec di
        mov ax, 0x0E08
        int 0x10
        jmp .key
.enter: mov byte [di], 0
        call newline
        mov si, line
        mov di, word_cls
        call same
        je .cls
        mov di, word_time
        call same
        je .time
        mov di, word_exit
        call same
        je .exit
        mov di, word_gfx
        call same
        je .gfx
        cmp byte [line], 0
        je prompt
        mov si, unknown
        call print
        jmp prompt
.cls:   call cls
        jmp prompt
.time:  call time
        jmp prompt
.gfx:   call gfx
        jmp prompt
.exit:  mov si, bye
        call print
        jmp 0x0000:0x0000

; Clears the screen and puts the cursor home.
cls:    mov ax, 0x0600
        int 0x10
        mov ah, 2
        xor dx, dx
        int 0x10
        ret

; Prints the zero-terminated text at SI.
print:  lodsb
        or al, al
        jz .done
        mov ah, 0x0E
        int 0x10
        jmp print
.done:  ret

newline:
        mov ax, 0x0E0D
        int 0x10
        mov ax, 0x0E0A
        int 0x10
        ret

; ZF set when the texts at SI and DI are the same.
same:   push si
.next:  mov al, [si]
        cmp al, [di]
        jne .done
        or al, al
        jz .done
        inc si
        inc di
        jmp .next
.done:  pop si
        ret

; hh:mm:ss from the host clock (its fields land at ES:BX).
time:   mov bx, clock_fields
        db 0xF1, 1
        mov al, [clock_fields + 8]
        call two_digits
        mov ax, 0x0E3A
        int 0x10
        mov al, [clock_fields + 4]
        call two_digits
        mov ax, 0x0E3A
        int 0x10
        mov al, [clock_fields]
        call two_digits
        jmp newline

; 640 x 200 graphics: the size through the CRT ports 0x3B4/0x3B5, then a
; picture in video memory and port 0x3B8 bit 1 on; monochrome stripes at
; B000:0000 first, then colour bands at B800:0000 (the byte at 0000:04AC
; picks the adapter); each stays until a key, with an arrow cursor that
; follows the mouse (INT 33h).
gfx:    mov dx, 0x3B4
        mov ax, 0x2801          ; register 1: width 40 x 16
        out dx, al
        inc dx
        mov al, ah
        out dx, al
        dec dx
        mov ax, 0x3206          ; register 6: height 50 x 4
        out dx, al
        inc dx
        mov al, ah
        out dx, al
        mov byte [0x4AC], 0
        mov ax, 0xB000
        mov bx, 0xCC33          ; stripes
        call .picture
        mov byte [0x4AC], 1
        mov ax, 0xB800
        mov bx, 0x1BE4          ; four colours a byte
        call .picture
        mov dx, 0x3B8
        xor al, al
        out dx, al
        push ds
        pop es
        jmp cls
.picture:
        mov es, ax
        xor di, di
        mov ax, bx
        mov cx, 0x4000
        rep stosw
        mov dx, 0x3B8
        mov al, 2
        out dx, al
        mov ax, 3
        int 0x33                ; CX, DX: the mouse in picture pixels
        call cursor
.track: mov ah, 1
        int 0x16
        jnz .key                ; ZF clear: a key waits
        mov di, cx
        mov si, dx
        mov ax, 3
        int 0x33
        cmp cx, di
        jne .moved
        cmp dx, si
        je .track
.moved: push cx
        push dx
        mov cx, di
        mov dx, si
        call cursor             ; off at the old place
        pop dx
        pop cx
        call cursor             ; on at the new one
        jmp .track
.key:   xor ah, ah
        int 0x16
        push ds
        pop es
        ret

; XORs the arrow cursor with its tip at (CX, DX) into the picture at ES:0:
; eight rows, row i holding the pixels x .. x + i. In colour a byte holds
; pixels in pairs and serves two rows, so every second row and pixel.
cursor: push ax
        push bx
        push si
        push di
        mov bx, 1
        cmp byte [0x4AC], 0
        je .start
        inc bx
.start: xor si, si              ; row
.row:   xor di, di              ; pixel
.pixel: push cx
        push dx
        add cx, di
        add dx, si
        call xor_pixel
        pop dx
        pop cx
        add di, bx
        cmp di, si
        jbe .pixel
        add si, bx
        cmp si, 8
        jb .row
        pop di
        pop si
        pop bx
        pop ax
        ret

; XORs pixel (CX, DX) of the 640 x 200 picture at ES:0; outside it nothing.
; Row y lies at (y / 4) x 80 + bank x 0x2000, bank y AND 3 (monochrome,
; bit 7 - x AND 7) or (y / 2) AND 1 (colour, the two bits of x's pair).
xor_pixel:
        push ax
        push bx
        push cx
        push dx
        push di
        cmp cx, 640
        jae .done
        cmp dx, 200
        jae .done
        mov di, cx
        mov ax, dx
        shr ax, 1
        shr ax, 1
        mov bl, 80
        mul bl
        mov bx, ax
        mov ax, dx
        cmp byte [0x4AC], 0
        je .mono
        shr ax, 1
        and ax, 1
        mov dl, 0xC0
        jmp .bank
.mono:  and ax, 3
        mov dl, 0x80
.bank:  mov cl, 5
        shl al, cl
        mov ah, al
        xor al, al              ; bank x 0x2000
        add bx, ax
        mov ax, di
        mov cl, 3
        shr ax, cl
        add bx, ax
        mov cx, di
        and cl, 7
        cmp dl, 0xC0
        jne .shift
        and cl, 6
.shift: shr dl, cl
        xor [es:bx], dl
.done:  pop di
        pop dx
        pop cx
        pop bx
        pop ax
        ret

two_digits:
        aam
        add ax, 0x3030
        push ax
        mov al, ah
        mov ah, 0x0E
        int 0x10
        pop ax
        mov ah, 0x0E
        int 0x10
        ret

banner:      db "MORPHOTRACK PC", 13, 10, "Type cls, time, gfx or exit.", 13, 10, 0
prompt_text: db "C> ", 0
unknown:     db "Unknown command", 13, 10, 0
bye:         db "Bye", 13, 10, 0
word_cls:    db "cls", 0
word_time:   db "time", 0
word_exit:   db "exit", 0
word_gfx:    db "gfx", 0
clock_fields: times 38 db 0
line:        times 64 db 0

        times SECTORS * 512 - ($ - $$) db 0
