import { useEffect, useRef, useState } from "react";
import { useStore } from "../store/store";
import type { ContextMenuItem } from "../store/frameSlice";
import { menuPlacement } from "./contextMenuPlacement";

function itemClass(item: ContextMenuItem): string {
  return [
    "context-menu-item",
    item.disabled ? "disabled" : "",
    item.separated ? "separated" : "",
    item.items ? "has-submenu" : "",
  ].filter(Boolean).join(" ");
}

export function ContextMenu() {
  const menu = useStore((s) => s.contextMenu);
  const close = useStore((s) => s.closeContextMenu);
  const [openSub, setOpenSub] = useState<number | null>(null);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => setOpenSub(null), [menu]);

  useEffect(() => {
    if (!menu) return;
    const onPointer = (e: PointerEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close();
    };
    const onKey = (e: KeyboardEvent) => {
      // The menu holds the keyboard: its Escape closes it and goes no further (the grid would
      // otherwise close the open photo or clear the selection with the same press).
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        close();
      }
    };
    const onScroll = () => close();
    window.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("blur", close);
    return () => {
      window.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("blur", close);
    };
  }, [menu, close]);

  if (!menu) return null;
  const { left, top, submenusLeft } = menuPlacement(
    menu.x,
    menu.y,
    menu.items,
    window.innerWidth,
    window.innerHeight,
  );
  const run = (item: ContextMenuItem) => {
    if (item.disabled || item.items) return;
    close();
    item.onClick?.();
  };
  return (
    <div ref={ref} className="context-menu" role="menu" style={{ left, top }}>
      {menu.items.map((item, i) => (
        <div
          key={i}
          role="menuitem"
          aria-disabled={item.disabled || undefined}
          className={itemClass(item)}
          onPointerEnter={() => {
            if (item.items && !item.disabled) setOpenSub(i);
          }}
          onClick={() => run(item)}
        >
          <span>{item.label}</span>
          {item.items && <span className="context-menu-caret">›</span>}
          {item.items && openSub === i && (
            <div className={`context-menu submenu${submenusLeft ? " opens-left" : ""}`} role="menu">
              {item.items.map((sub, j) => (
                <div
                  key={j}
                  role="menuitem"
                  aria-disabled={sub.disabled || undefined}
                  className={itemClass(sub)}
                  onClick={(e) => {
                    e.stopPropagation();
                    run(sub);
                  }}
                >
                  {sub.label}
                </div>
              ))}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
