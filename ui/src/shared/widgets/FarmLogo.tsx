// The farm's round emblem: a sheep's head on a green disc with a gold ring,
// and the first ten letters of the name under it.
import { useId } from 'react';
import { hasArabicScript } from '../i18n/script';

export interface FarmLogoProps {
  name: string;
  size?: number;
}

export function FarmLogo({ name, size = 44 }: FarmLogoProps) {
  const gradient = useId();
  const wool = '#fdfaf2';
  const dark = '#3b2f25';
  return (
    <svg width={size} height={size} viewBox="0 0 64 64" role="img" aria-label={name} className="farm-logo">
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#2f7d4a" />
          <stop offset="1" stopColor="#14532d" />
        </linearGradient>
      </defs>
      <circle cx="32" cy="32" r="31" fill={`url(#${gradient})`} />
      <circle cx="32" cy="32" r="27" fill="none" stroke="#d9b45a" strokeWidth="1.5" />
      <circle cx="24" cy="30" r="7" fill={wool} />
      <circle cx="32" cy="26" r="8" fill={wool} />
      <circle cx="40" cy="30" r="7" fill={wool} />
      <circle cx="27" cy="37" r="7" fill={wool} />
      <circle cx="37" cy="37" r="7" fill={wool} />
      <ellipse cx="32" cy="35" rx="6" ry="7.5" fill={dark} />
      <ellipse cx="25" cy="31" rx="3.5" ry="1.8" fill={dark} transform="rotate(-20 25 31)" />
      <ellipse cx="39" cy="31" rx="3.5" ry="1.8" fill={dark} transform="rotate(20 39 31)" />
      <circle cx="29.6" cy="33.5" r="1" fill="#fff" />
      <circle cx="34.4" cy="33.5" r="1" fill="#fff" />
      <rect x="26" y="43" width="2.6" height="7" rx="1" fill={dark} />
      <rect x="35.4" y="43" width="2.6" height="7" rx="1" fill={dark} />
      <text
        x="32"
        y="58.5"
        textAnchor="middle"
        fill="#d9b45a"
        fontWeight="bold"
        fontSize="6.5"
        letterSpacing={hasArabicScript(name) ? 0 : 1}
        fontFamily="Segoe UI, Arial"
      >
        {Array.from(name).slice(0, 10).join('').toUpperCase()}
      </text>
    </svg>
  );
}

